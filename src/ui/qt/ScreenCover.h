// A plain black window over a screen other than the primary one for the time of a run; its mouse
// moves and key presses count as input on the saver window, in screen coordinates.
#pragma once

#include <QPoint>
#include <QWidget>

class QScreen;

namespace quarlo {

class SaverFormWidget;

class ScreenCoverWidget final : public QWidget {
 public:
  ScreenCoverWidget(QScreen& screen, SaverFormWidget& form);

  void Cover();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QScreen& m_screen;
  SaverFormWidget& m_form;
};

}  // namespace quarlo
