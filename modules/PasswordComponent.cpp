// "PASSWORD.CPL": the saver loads it into its own process and calls VerifyScreenSavePwd with the
// saver window's X11 id while its event loop runs. The keyboard and the pointer are held by the
// lock's guard, which passes them on to the dialog; the dialog grabs nothing itself.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "PamCheck.h"
#include "PasswordDialog.h"
#include "platform/PasswordComponents.h"

namespace quarlo {
namespace {

// In a locked run the saver window lives inside the guard's window, which holds the keyboard and
// the pointer and keeps its children on top: the dialog goes in there too, over its owner's middle.
void PlaceBesideOwner(QDialog& dialog, const QWidget* owner) {
  if (owner == nullptr || owner->windowHandle() == nullptr) return;
  QWindow* container = owner->windowHandle()->parent();
  if (container == nullptr) return;
  dialog.adjustSize();
  dialog.winId();
  dialog.windowHandle()->setParent(container);
  const QRect area = owner->geometry();
  dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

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

  PlaceBesideOwner(dialog, owner);
  {
    const VisibleCursor cursor;
    dialog.show();  // modal already; exec() below only runs its loop
    dialog.exec();
  }

  // Only a verdict on the right password opens the lock; PAM failures leave it shut.
  const std::optional<PamResult>& result = dialog.Result();
  return result && result->outcome == PamOutcome::Accepted;
}
