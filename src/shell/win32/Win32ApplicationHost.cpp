#include "shell/win32/Win32ApplicationHost.h"

#include <utility>

#include "shell/win32/ApplicationError.h"
#include "shell/win32/Modes.h"
#include "shell/win32/Preview.h"
#include "ui/win32/SaverWindow.h"
#include "ui/win32/SetupDialog.h"

namespace quarlo {

Win32ApplicationHost::Win32ApplicationHost(std::string mode_param)
    : m_mode_param(UpperCase(std::move(mode_param))) {}

namespace {

// Long enough for a preview whose window has just been hidden to notice and end.
constexpr DWORD kPreviewEndingMs = 2000;

}  // namespace

std::optional<int> Win32ApplicationHost::CheckMode(TSaverMode saver_mode) {
  m_saver_mode = saver_mode;
  return std::nullopt;
}

bool Win32ApplicationHost::AcquireInstance() {
  // A second run or setup dialog ends at once as ever; only a preview's hold is waited out.
  const LockResult result = m_saver_mode == smPreview
                                ? m_semaphore.Acquire(true)
                                : m_semaphore.AcquireAfterPreview(kPreviewEndingMs);
  return result != LockResult::AlreadyRunning;
}

void Win32ApplicationHost::ReleaseInstance() { m_semaphore.Close(); }

// Windows always has a desktop to show windows on.
bool Win32ApplicationHost::CanShowWindows(std::string& /*reason*/) { return true; }

// The manifest already makes the program DPI aware; Win32 needs no application object.
void Win32ApplicationHost::StartApplication() {}

int Win32ApplicationHost::RunPreview(Scene& scene, const std::string& handle_param) {
  const int code = quarlo::RunPreview(scene, handle_param);
  m_semaphore.Close();
  return code;
}

void Win32ApplicationHost::RunSetupDialog(Scene& scene) {
  quarlo::RunSetupDialog(scene, SetupDialogOwner(m_mode_param));
}

int Win32ApplicationHost::RunSaverWindow(Scene& scene, TSaverMode saver_mode) {
  return quarlo::RunSaverWindow(scene, saver_mode);
}

int Win32ApplicationHost::ChangePassword(const std::string& handle_param) {
  return RunChangePassword(handle_param);
}

void Win32ApplicationHost::ShowApplicationError(const std::string& message) {
  quarlo::ShowApplicationError(message);
}

}  // namespace quarlo
