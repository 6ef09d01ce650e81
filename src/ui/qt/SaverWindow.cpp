#include "ui/qt/SaverWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/qt/BlankCursor.h"
#include "platform/x11/InputGrab.h"
#include "ui/qt/SaverFormWidget.h"
#include "ui/qt/ScreenCover.h"

namespace quarlo {
namespace {

xcb_connection_t* ToolkitConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Black covers on every screen that the saver window does not cover, redone whenever a screen is
// switched on or off, moves or changes its size during the run.
class ScreenCovers {
 public:
  explicit ScreenCovers(SaverFormWidget& form) : m_form(form) {
    m_redo.setSingleShot(true);
    m_redo.setInterval(0);  // once the screen list has settled
    QObject::connect(&m_redo, &QTimer::timeout, [this] { Redo(); });
    QObject::connect(qApp, &QGuiApplication::screenAdded, &m_redo, [this](QScreen* screen) {
      Watch(*screen);
      m_redo.start();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, &m_redo, [this] { m_redo.start(); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, &m_redo,
                     [this] { m_redo.start(); });
    for (QScreen* screen : QGuiApplication::screens()) Watch(*screen);
  }

  void Redo() {
    const QRect saver = m_form.geometry();
    std::size_t used = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
      if (saver.contains(screen->geometry())) continue;
      if (used == m_covers.size()) m_covers.push_back(std::make_unique<ScreenCoverWidget>(m_form));
      m_covers[used++]->Cover(*screen);
    }
    m_covers.resize(used);  // destroys the covers of screens that are gone
  }

 private:
  void Watch(QScreen& screen) {
    QObject::connect(&screen, &QScreen::geometryChanged, &m_redo, [this] { m_redo.start(); });
  }

  SaverFormWidget& m_form;
  QTimer m_redo;
  std::vector<std::unique_ptr<ScreenCoverWidget>> m_covers;
};

// While a password is in force no other program gets the keyboard or the pointer. When another
// program holds them the juggle goes on while this keeps trying; a lock that cannot be had in the
// end is no lock, and the run ends saying so rather than look locked.
class LockedInput {
 public:
  explicit LockedInput(SaverFormWidget& form) : m_form(form) {
    m_retry.setInterval(InputGrab::kRetryInterval);
    QObject::connect(&m_retry, &QTimer::timeout, [this] { TryAgain(); });
  }

  void Start(std::uint64_t window) {
    m_grab = GrabInputWhileLocked(ToolkitConnection(), static_cast<xcb_window_t>(window));
    if (m_grab == nullptr || m_grab->Held()) return;
    m_clock.start();
    m_retry.start();
  }
  void Stop() {
    m_retry.stop();
    m_grab.reset();
  }
  [[nodiscard]] bool Failed() const { return m_failed; }

 private:
  void TryAgain() {
    if (m_grab == nullptr || m_grab->TryAgain()) {
      m_retry.stop();
      return;
    }
    if (m_clock.elapsed() < InputGrab::kLockPatience.count()) return;
    std::fprintf(
        stderr, "quarlo: cannot lock the screen: %s after %lld s of trying; ending the run\n",
        m_grab->Missing().c_str(), static_cast<long long>(InputGrab::kLockPatience.count() / 1000));
    m_failed = true;
    // A password dialog runs a loop of its own, which has to end first.
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    m_form.EndRun();
  }

  SaverFormWidget& m_form;
  std::unique_ptr<InputGrab> m_grab;
  QTimer m_retry;
  QElapsedTimer m_clock;
  bool m_failed = false;
};

}  // namespace

int RunSaverWindow(Scene& scene, TSaverMode saver_mode) {
  // Declared first, so that the normal cursor is back whatever ends the run.
  const BlankCursorWhileHidden cursor;
  QEventLoop loop;
  std::unique_ptr<LockedInput> input;
  SaverFormWidget form(scene, saver_mode,
                       {[&input](std::uint64_t window) { input->Start(window); },
                        [&input](std::uint64_t) { input->Stop(); }, [&loop] { loop.quit(); }});
  input = std::make_unique<LockedInput>(form);
  ScreenCovers covers(form);
  form.StartRun();
  covers.Redo();
  // The covers came last; the saver window keeps the keyboard focus.
  form.activateWindow();
  if (!form.Closed()) loop.exec();
  return input->Failed() ? kExitLockFailed : 0;
}

}  // namespace quarlo
