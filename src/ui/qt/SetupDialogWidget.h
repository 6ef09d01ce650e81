// The setup dialog's Qt side: the form's controls laid out as designed, their events handed to
// TForm2.
#pragma once

#include <QDialog>
#include <QSpinBox>

#include "juggle/Scene.h"
#include "ui/SetupForm.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace quarlo {

// The number field: any run of digits and signs may be typed, so that 2000 stays 2000 until the
// field is read; leaving it brings the text into kMinCubes..kMaxCubes.
class CubeSpinBox : public QSpinBox {
 public:
  explicit CubeSpinBox(QWidget* parent = nullptr);

  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 protected:
  [[nodiscard]] int valueFromText(const QString& text) const override;
  [[nodiscard]] QString textFromValue(int value) const override;
  void focusInEvent(QFocusEvent* event) override;
};

class Form2Dialog : public QDialog, private TForm2Host {
 public:
  explicit Form2Dialog(Scene& scene, QWidget* parent = nullptr);

  [[nodiscard]] TForm2& Form() { return m_form; }
  // The factor from the 96-dpi layout to this screen's logical pixels.
  [[nodiscard]] qreal LayoutScale() const { return m_scale; }

  // The form's controls, in its order.
  QGroupBox* GroupBox1 = nullptr;
  CubeSpinBox* SpinEdit1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] std::string SpinEdit1Text() const override;
  void SetSpinEdit1Value(std::int32_t value) override;
  [[nodiscard]] bool RadioButton2Checked() const override;
  void SetRadioButton1Checked(bool checked) override;
  void SetRadioButton2Checked(bool checked) override;
  void Close() override;

  // Runs a handler; an error it raises goes to an error box, as for any event handler.
  template <typename Handler>
  void Handle(Handler handler);

  qreal m_scale = 1;
  TForm2 m_form;
};

}  // namespace quarlo
