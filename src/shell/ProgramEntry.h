// The program's entry: reads the command line, picks the mode, guards against a second instance
// and runs the mode through the platform's application host; its result is the exit code.
#pragma once

#include <optional>
#include <string>

#include "juggle/Scene.h"
#include "ui/SaverMode.h"

namespace quarlo {

// What the entry needs of the platform it runs on: Qt on Linux, Win32 on Windows.
class ApplicationHost {
 public:
  virtual ~ApplicationHost() = default;

  // Before the guard, for every mode but the password change: prepares the toolkit, and gives an
  // exit code (having said why) when this platform cannot run the mode at all.
  virtual std::optional<int> CheckMode(TSaverMode saver_mode) = 0;
  // The single-instance guard; false only when another instance holds it (a guard that cannot be
  // had lets the run go on). Held until ReleaseInstance or the host's end.
  virtual bool AcquireInstance() = 0;
  virtual void ReleaseInstance() = 0;
  // False, with the reason, when no window can be shown.
  virtual bool CanShowWindows(std::string& reason) = 0;
  // Makes the application object the modes need; before any of them.
  virtual void StartApplication() = 0;

  // Draws into the given window until it goes; releases the guard. Throws EConvertError when
  // handle_param is not a number.
  virtual int RunPreview(Scene& scene, const std::string& handle_param) = 0;
  virtual void RunSetupDialog(Scene& scene) = 0;
  // The exit code: 0, or another when the run could not be what it should (a lock not held).
  virtual int RunSaverWindow(Scene& scene, TSaverMode saver_mode) = 0;
  // Changes the password through the platform's component; the result is the exit code.
  virtual int ChangePassword(const std::string& handle_param) = 0;
  // An error that nothing else caught: the "Application Error" box where one can be shown.
  virtual void ShowApplicationError(const std::string& message) = 0;
};

// ASCII a..z to A..Z; every other byte unchanged.
[[nodiscard]] std::string UpperCase(std::string text);
// The mode for an upper-cased first argument.
[[nodiscard]] TSaverMode DecideSaverMode(const std::string& mode_param);

int ProgramEntry(int argc, char** argv, ApplicationHost& host);

}  // namespace quarlo
