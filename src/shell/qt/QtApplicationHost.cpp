#include "shell/qt/QtApplicationHost.h"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/PasswordFlag.h"
#include "platform/x11/Display.h"
#include "shell/ChangePassword.h"
#include "shell/qt/ApplicationError.h"
#include "shell/wayland/WaylandRun.h"
#include "shell/x11/Guard.h"
#include "shell/x11/GuardChild.h"
#include "shell/x11/Preview.h"
#include "ui/qt/SaverWindow.h"
#include "ui/qt/SetupDialog.h"

namespace quarlo {

namespace {

// The child of a lock's guard: its second argument, the window, and the descriptors the guard
// passed. Anything else that names the mode is refused rather than run unguarded.
std::optional<GuardLink> GuardedChild(int argc, char** argv, std::string& error) {
  if (argc < 3 || UpperCase(argv[2]) != kGuardedArgument) return std::nullopt;
  struct stat channel {};
  struct stat component {};
  char* end = nullptr;
  const unsigned long long window = argc == 4 ? std::strtoull(argv[3], &end, 10) : 0;
  if (window == 0 || *end != '\0' || fstat(kGuardChannelFd, &channel) != 0 ||
      !S_ISSOCK(channel.st_mode) || fstat(kGuardComponentFd, &component) != 0 ||
      !S_ISREG(component.st_mode)) {
    error = "/guarded is the lock's own mode, started by quarlo /s";
  }
  return GuardLink{kGuardChannelFd, window};
}

}  // namespace

QtApplicationHost::QtApplicationHost(int& argc, char** argv)
    : m_argc(argc), m_argv(argv), m_guard(GuardedChild(argc, argv, m_guard_error)) {}

std::optional<int> QtApplicationHost::CheckMode(TSaverMode saver_mode) {
  // A full-screen run on a Wayland session talks to the compositor itself, with no toolkit; a
  // lock's child is the X11 lock's own.
  if (!m_guard) {
    if (const std::optional<int> wayland_exit = RunOnWayland(saver_mode)) return wayland_exit;
  }

  UseX11Toolkit();
  if (m_guard) {
    if (!m_guard_error.empty()) {
      std::fprintf(stderr, "quarlo: %s\n", m_guard_error.c_str());
      return kExitGuardRefused;
    }
    // As the guard: no core file, no other process of the user reading the password.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    SetErrorBoxes(false);
    return std::nullopt;
  }
  if (saver_mode != smRun || !PasswordInForce()) return std::nullopt;
  if (WaylandSession()) {
    // Grabs through XWayland keep the input from X11 programs only: no lock at all.
    std::fprintf(stderr,
                 "quarlo: cannot lock the screen of a Wayland session (an X11 program cannot keep "
                 "the input from Wayland programs); use the desktop's own screen locker\n");
    return kExitGuardRefused;
  }
  // A lock: the lock program takes over before any toolkit starts; the juggle is a child of it.
  return StartLock();
}

bool QtApplicationHost::AcquireInstance() {
  if (m_guard) return true;  // the guard holds it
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
  if (!m_guard) return quarlo::RunSaverWindow(scene, saver_mode);
  // The component the guard opened, loaded once and kept: every check uses this one.
  const ModuleHandle component = LoadModule("/proc/self/fd/" + std::to_string(kGuardComponentFd));
  if (component == nullptr) {
    std::fprintf(stderr, "quarlo: the password component cannot be loaded\n");
    return kExitComponentUnusable;
  }
  return quarlo::RunSaverWindow(scene, saver_mode, m_guard, LockPlatform(component));
}

int QtApplicationHost::ChangePassword(const std::string& handle_param) {
  return quarlo::ChangePassword(handle_param);
}

void QtApplicationHost::ShowApplicationError(const std::string& message) {
  quarlo::ShowApplicationError(message);
}

}  // namespace quarlo
