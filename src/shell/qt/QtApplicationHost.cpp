#include "shell/qt/QtApplicationHost.h"

#include <cstdio>

#include "platform/PasswordFlag.h"
#include "platform/x11/Display.h"
#include "shell/ChangePassword.h"
#include "shell/qt/ApplicationError.h"
#include "shell/wayland/WaylandRun.h"
#include "shell/x11/Preview.h"
#include "ui/qt/SaverWindow.h"
#include "ui/qt/SetupDialog.h"

namespace quarlo {

QtApplicationHost::QtApplicationHost(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

std::optional<int> QtApplicationHost::CheckMode(TSaverMode saver_mode) {
  // A full-screen run on a Wayland session talks to the compositor itself, with no toolkit.
  if (const std::optional<int> wayland_exit = RunOnWayland(saver_mode)) return wayland_exit;

  UseX11Toolkit();
  if (saver_mode == smRun && WaylandSession() && PasswordInForce()) {
    // Grabs through XWayland keep the input from X11 programs only: no lock at all.
    std::fprintf(stderr,
                 "quarlo: cannot lock the screen of a Wayland session (an X11 program cannot keep "
                 "the input from Wayland programs); use the desktop's own screen locker\n");
    return kExitLockFailed;
  }
  return std::nullopt;
}

bool QtApplicationHost::AcquireInstance() {
  m_lock = std::make_unique<InstanceLock>();
  return m_lock->Acquire() != LockResult::AlreadyRunning;
}

void QtApplicationHost::ReleaseInstance() {
  if (m_lock != nullptr) m_lock->Close();
}

bool QtApplicationHost::CanShowWindows(std::string& reason) { return DisplayAvailable(reason); }

void QtApplicationHost::StartApplication() {
  if (m_application == nullptr) m_application = std::make_unique<SaverApplication>(m_argc, m_argv);
}

int QtApplicationHost::RunPreview(Scene& scene, const std::string& handle_param) {
  if (m_lock == nullptr) m_lock = std::make_unique<InstanceLock>();  // not held: closes nothing
  return quarlo::RunPreview(scene, handle_param, *m_lock,
                            [] { QCoreApplication::processEvents(); });
}

void QtApplicationHost::RunSetupDialog(Scene& scene) { quarlo::RunSetupDialog(scene); }

int QtApplicationHost::RunSaverWindow(Scene& scene, TSaverMode saver_mode) {
  return quarlo::RunSaverWindow(scene, saver_mode);
}

int QtApplicationHost::ChangePassword(const std::string& handle_param) {
  return quarlo::ChangePassword(handle_param);
}

void QtApplicationHost::ShowApplicationError(const std::string& message) {
  quarlo::ShowApplicationError(message);
}

}  // namespace quarlo
