// The Linux program's application host: Qt's application object, the instance lock file, the X11
// display checks and preview, the Qt saver window and setup dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/InstanceLock.h"
#include "shell/ProgramEntry.h"
#include "shell/qt/ApplicationError.h"
#include "ui/qt/GuardedInput.h"

namespace quarlo {

class QtApplicationHost : public ApplicationHost {
 public:
  // argc and argv are main's; the application keeps referring to them. "quarlo /s /guarded WINDOW"
  // is the child of a lock's guard, with the guard's channel and the password component open.
  QtApplicationHost(int& argc, char** argv);
  ~QtApplicationHost() override = default;
  QtApplicationHost(const QtApplicationHost&) = delete;
  QtApplicationHost& operator=(const QtApplicationHost&) = delete;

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
  int& m_argc;
  char** m_argv;
  // Set in the child of a lock's guard; its error when the guard's descriptors are not there.
  std::optional<GuardLink> m_guard;
  std::string m_guard_error;
  // Declared in this order so that the application ends before the guard is given back.
  std::unique_ptr<InstanceLock> m_lock;
  std::unique_ptr<SaverApplication> m_application;
};

}  // namespace quarlo
