/*
 * Reads the first two arguments, upper-cased, picks a mode from the first and runs it. The
 * password change runs at once and outside the semaphore. Every other mode runs only once the
 * saver semaphore is acquired, and ends with 0 when another instance already holds it. The shared
 * scene is reset to its defaults before the mode runs. Any std::exception that escapes is shown in
 * an error box, and the exit code is then 1.
 */
#include "shell/win32/ProgramEntry.h"

#include <windows.h>

#include <exception>

#include "juggle/Scene.h"
#include "platform/win32/Semaphore.h"
#include "shell/win32/ApplicationError.h"
#include "shell/win32/Modes.h"
#include "shell/win32/Preview.h"
#include "ui/win32/SaverWindow.h"
#include "ui/win32/SetupDialog.h"

namespace quarlo {
namespace {

// ASCII a..z to A..Z; every other byte unchanged.
std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Matches only a prefix: "/X", "-X" or a bare leading X. Example: "/C:1234" selects C. The input
// is already upper-case, so lower-case letters on the command line match too.
bool Selects(const std::string& mode_param, char letter) {
  const std::string slash = {'/', letter};
  const std::string minus = {'-', letter};
  return mode_param.starts_with(slash) || mode_param.starts_with(minus) ||
         (!mode_param.empty() && mode_param[0] == letter);
}

TSaverMode DecideSaverMode(const std::string& mode_param) {
  // Later checks override earlier ones. An empty parameter selects configure, and an unmatched one
  // such as "/S" stays smRun.
  TSaverMode saver_mode = smRun;
  if (Selects(mode_param, 'A')) saver_mode = smChangePassword;
  if (Selects(mode_param, 'P')) saver_mode = smPreview;
  if (Selects(mode_param, 'C') || mode_param.empty()) saver_mode = smConfigure;
  return saver_mode;
}

// The one process-wide scene: settings, cubes, schedule and frame.
Scene& TheScene() {
  // Constructed on first call and shared by every mode.
  static Scene scene;
  return scene;
}

// The manifest makes the program DPI aware: one bitmap pixel on one screen pixel.
int RunMode(TSaverMode saver_mode, const std::string& mode_param, const std::string& handle_param) {
  Scene& scene = TheScene();
  scene.NumCubes = kDefaultCubes;
  scene.Rendered = true;
  scene.SpinLimit = kDefaultSpinLimit;
  switch (saver_mode) {
    case smPreview:
      return RunPreview(scene, handle_param);
    case smConfigure:
      RunSetupDialog(scene, SetupDialogOwner(mode_param));
      return 0;
    default:
      return RunSaverWindow(scene, saver_mode);
  }
}

}  // namespace

int ProgramEntry(const std::vector<std::string>& args) {
  // A missing argument becomes an empty string, and an empty mode selects configure.
  const std::string mode_param = UpperCase(!args.empty() ? args[0] : "");
  const std::string handle_param = UpperCase(args.size() > 1 ? args[1] : "");
  ::Sleep(50);
  const TSaverMode saver_mode = DecideSaverMode(mode_param);
  try {
    if (saver_mode == smChangePassword) return RunChangePassword(handle_param);
    SaverSemaphore semaphore;
    if (semaphore.Acquire() == LockResult::AlreadyRunning) return 0;
    const int code = RunMode(saver_mode, mode_param, handle_param);
    semaphore.Close();
    return code;
  } catch (const std::exception& error) {
    ShowApplicationError(error.what());
    return 1;
  }
}

}  // namespace quarlo
