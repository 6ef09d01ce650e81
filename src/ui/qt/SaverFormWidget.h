// The saver window on screen: black, borderless, above every window over the primary screen, the
// frame one pixel per screen pixel; its activation, timer, input and closing go to TForm1.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "juggle/Scene.h"
#include "platform/x11/FramePresenter.h"
#include "ui/SaverForm.h"
#include "ui/SaverHost.h"

class QKeyEvent;

namespace quarlo {

class SaverFormWidget final : public QWidget, private SaverHost {
 public:
  static constexpr int kTimer1Interval = 35;  // milliseconds

  // Runs FormCreate.
  // closed: called once the window has closed.
  SaverFormWidget(Scene& scene, TSaverMode saver_mode, std::function<void()> closed,
                  PasswordPlatform platform = {});

  // Shows the window over the primary screen, asks for the keyboard focus and starts Timer1.
  void StartRun();
  [[nodiscard]] bool Closed() const { return m_closed; }
  // Inside another window (a lock's guard's) rather than a top-level window of its own.
  [[nodiscard]] bool Embedded() const;

  // Input on the black windows of the other screens counts as input on the form; the point is in
  // device pixels relative to the primary screen's top-left corner.
  void CoverMouseMove(QPoint screen_point);
  void CoverKeyPress(const QKeyEvent& event);
  // A move that a lock's guard passed on, in device pixels of the root window: on the saver window
  // or on a cover, wherever the point lies.
  void LockedMouseMove(QPoint root_point);
  // Another program asked the window or a cover to close (WM_DELETE_WINDOW): input like a key,
  // so the password check decides, never the request.
  void CloseRequest();
  // Ends the run at once, whatever the password: for a lock that could not be had.
  void EndRun();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Close() override;
  [[nodiscard]] std::uint64_t Handle() const override;
  [[nodiscard]] ScreenSize PrimaryScreenSize() const override;
  [[nodiscard]] TPoint CursorPos() const override;
  int ShowCursor(bool show) override;

  // m_image on FrameBitmap's pixels, wherever they are.
  void WrapFrameBitmap();
  void Activate();
  void Tick();
  void KeyPress(const QKeyEvent& event);
  // Image1: where the frame bitmap stands, in device pixels.
  [[nodiscard]] QRect ImageRect() const;

  Scene& m_scene;
  TForm1 m_form;
  std::function<void()> m_closed_callback;
  QTimer m_timer;
  QImage m_image;  // FrameBitmap's own pixels, not a copy
  // Frames go straight into the X window; Qt paints only exposures. Null without X11.
  std::unique_ptr<FramePresenter> m_presenter;
  bool m_closing = false;  // the close is ours, not another program's request
  bool m_closed = false;
};

// Whether the platform would raise a key-press event for it: the key produced a character.
// Shift, Ctrl, Alt, arrows and function keys do not.
[[nodiscard]] bool ProducesCharacter(const QKeyEvent& event);

// The window flags of every saver window: borderless, above panels and docks, outside the
// window manager's control.
[[nodiscard]] Qt::WindowFlags SaverWindowFlags();

}  // namespace quarlo
