// Quarlo.scr's application host: the semaphore guard, the Win32 saver window, setup dialog,
// preview and password change, and the error box.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/Semaphore.h"
#include "shell/ProgramEntry.h"

namespace quarlo {

class Win32ApplicationHost : public ApplicationHost {
 public:
  // mode_param is the first argument as given: /c:HWND names the setup dialog's owner.
  explicit Win32ApplicationHost(std::string mode_param);

  std::optional<int> CheckMode(TSaverMode saver_mode) override;
  bool AcquireInstance() override;
  void ReleaseInstance() override;
  bool CanShowWindows(std::string& reason) override;
  void StartApplication() override;
  int RunPreview(Scene& scene, const std::string& handle_param) override;
  void RunSetupDialog(Scene& scene) override;
  int RunSaverWindow(Scene& scene, TSaverMode saver_mode) override;
  int ChangePassword(const std::string& handle_param) override;
  void ShowApplicationError(const std::string& message) override;

 private:
  std::string m_mode_param;
  TSaverMode m_saver_mode = smRun;
  SaverSemaphore m_semaphore;
};

}  // namespace quarlo
