// A plain black window over a screen that the saver window does not cover, for the time of a run;
// its mouse moves, key presses and close requests count as input on the saver window.
#pragma once

#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace quarlo {

class SaverFormWidget;

class ScreenCoverWidget final : public QWidget {
 public:
  explicit ScreenCoverWidget(SaverFormWidget& form);

  // Over the whole of the screen, shown; again after the screen has moved or changed its size.
  void Cover(QScreen& screen);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<QScreen> m_screen;  // gone when the screen is switched off
  SaverFormWidget& m_form;
};

}  // namespace quarlo
