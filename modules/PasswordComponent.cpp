// "PASSWORD.CPL": the saver loads it into its own process and calls VerifyScreenSavePwd with the
// saver window's X11 id while its event loop runs.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "PamCheck.h"
#include "PasswordDialog.h"
#include "platform/PasswordComponents.h"
#include "platform/x11/InputGrab.h"

namespace quarlo {
namespace {

xcb_connection_t* ToolkitConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// While the dialog is up it holds the keyboard itself, so it gets the keys even when another
// program takes the focus; afterwards the saver window, which holds it for the whole run of a
// locked saver, gets it back. Only the saver calls this component, and only when locked.
class DialogKeyboard {
 public:
  static constexpr int kTries = 20;
  static constexpr std::chrono::milliseconds kInterval{50};

  DialogKeyboard(QDialog& dialog, xcb_window_t owner)
      : m_dialog(dialog), m_connection(ToolkitConnection()), m_owner(owner) {
    m_timer.setInterval(kInterval);
    QObject::connect(&m_timer, &QTimer::timeout, &dialog, [this] { TryGrab(); });
  }
  ~DialogKeyboard() {
    // Hiding the dialog ended its grab.
    if (m_held &&
        GrabKeyboard(m_connection, m_owner, InputGrab::kPatience) != GrabResult::Grabbed) {
      std::fprintf(stderr, "quarlo: the saver window cannot take the keyboard back\n");
    }
  }
  DialogKeyboard(const DialogKeyboard&) = delete;
  DialogKeyboard& operator=(const DialogKeyboard&) = delete;

  // Right after show(): with no window manager the dialog is mapped by now, so it holds the
  // keyboard before it gets the focus and anyone can type; else it retries until it is mapped.
  void Take() {
    if (m_connection == nullptr) return;
    TryGrab();
    if (!m_held) m_timer.start();
  }

 private:
  void TryGrab() {
    GrabResult result = GrabResult::NotViewable;
    if (const QWindow* handle = m_dialog.windowHandle(); handle != nullptr && handle->isVisible()) {
      result = TryGrabKeyboard(m_connection, static_cast<xcb_window_t>(m_dialog.winId()));
    }
    m_held = result == GrabResult::Grabbed;
    if (m_held || ++m_tries >= kTries) {
      m_timer.stop();
      if (!m_held) {
        std::fprintf(stderr, "quarlo: the password dialog cannot grab the keyboard (%s)\n",
                     Describe(result).c_str());
      }
    }
  }

  QDialog& m_dialog;
  xcb_connection_t* m_connection;
  xcb_window_t m_owner;
  QTimer m_timer;
  int m_tries = 0;
  bool m_held = false;
};

// The saver blanks the pointer with an override cursor, which beats any widget's own cursor;
// a normal one on top of it keeps the pointer visible while the dialog is up.
class VisibleCursor {
 public:
  VisibleCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~VisibleCursor() { QGuiApplication::restoreOverrideCursor(); }
  VisibleCursor(const VisibleCursor&) = delete;
  VisibleCursor& operator=(const VisibleCursor&) = delete;
};

}  // namespace
}  // namespace quarlo

extern "C" __attribute__((visibility("default"))) bool VerifyScreenSavePwd(std::uint64_t window) {
  using namespace quarlo;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    throw std::logic_error("the password dialog needs the saver's application object");
  }
  const std::string user = CurrentUserName();
  QWidget* owner = QWidget::find(static_cast<WId>(window));
  PasswordDialog dialog(
      [&user](std::string& password) {
        PamResult result = CheckPassword(kPamService, user, password);
        if (result.outcome == PamOutcome::Unavailable) {
          std::fprintf(stderr,
                       "quarlo: the password could not be checked with PAM service \"%s\" (%s); "
                       "is /etc/pam.d/%s installed with working modules? The screen stays "
                       "locked\n",
                       kPamService, result.reason.c_str(), kPamService);
        }
        return result;
      },
      owner);
  std::unique_ptr<QWindow> foreign_owner;
  if (owner == nullptr && window != 0) {
    foreign_owner.reset(QWindow::fromWinId(static_cast<WId>(window)));
    dialog.winId();  // creates the window handle to make transient
    dialog.windowHandle()->setTransientParent(foreign_owner.get());
  }

  {
    const VisibleCursor cursor;
    DialogKeyboard keyboard(dialog, static_cast<xcb_window_t>(window));
    dialog.show();  // modal already; exec() below only runs its loop
    keyboard.Take();
    dialog.exec();
  }

  // Only a verdict on the right password opens the lock; PAM failures leave it shut.
  const std::optional<PamResult>& result = dialog.Result();
  return result && result->outcome == PamOutcome::Accepted;
}
