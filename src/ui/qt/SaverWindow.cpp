#include "ui/qt/SaverWindow.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <memory>
#include <vector>

#include "platform/qt/BlankCursor.h"
#include "platform/x11/InputGrab.h"
#include "ui/qt/SaverFormWidget.h"
#include "ui/qt/SaverRunHooks.h"
#include "ui/qt/ScreenCover.h"

namespace quarlo {

void RunSaverWindow(Scene& scene, TSaverMode saver_mode) {
  // Declared first, so that the normal cursor is back whatever ends the run.
  const BlankCursorWhileHidden cursor;
  QEventLoop loop;
  // While a password is in force no other program gets the keyboard or the pointer.
  std::unique_ptr<InputGrab> input_grab;
  SetSaverRunHooks({[&input_grab](std::uint64_t window) {
                      auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
                      input_grab =
                          GrabInputWhileLocked(x11 != nullptr ? x11->connection() : nullptr,
                                               static_cast<xcb_window_t>(window));
                    },
                    [&input_grab](std::uint64_t) { input_grab.reset(); }});
  SaverFormWidget form(scene, saver_mode, [&loop] { loop.quit(); });

  std::vector<std::unique_ptr<ScreenCoverWidget>> covers;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen == primary) continue;
    covers.push_back(std::make_unique<ScreenCoverWidget>(*screen, form));
    covers.back()->Cover();
  }
  // Last, so that the saver window is on top and keeps the keyboard focus.
  form.StartRun();
  if (!form.Closed()) loop.exec();
  SetSaverRunHooks({});
}

}  // namespace quarlo
