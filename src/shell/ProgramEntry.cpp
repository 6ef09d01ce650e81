/*
 * Reads the mode and handle arguments, upper-cased, picks a saver mode and dispatches through
 * ApplicationHost. A password change goes straight to the host; every other mode must pass
 * CheckMode, AcquireInstance and CanShowWindows before RunMode fills in the shared scene's
 * defaults and runs the preview, setup dialog or saver window. Exceptions from either path are
 * shown by the host and give exit code 1.
 */
#include "shell/ProgramEntry.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <thread>

#include "platform/AsciiText.h"

namespace quarlo {
namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool Selects(const std::string& mode_param, char letter) {
  const std::string slash = {'/', letter};
  const std::string minus = {'-', letter};
  // The bare-letter test matches any text starting with the letter, so "CONFIG" selects C; the
  // input is already upper-cased.
  return StartsWith(mode_param, slash.c_str()) || StartsWith(mode_param, minus.c_str()) ||
         (!mode_param.empty() && mode_param[0] == letter);
}

// The one process-wide scene: settings, cubes, schedule and frame.
Scene& TheScene() {
  // Built on first call and shared by every mode.
  static Scene scene;
  return scene;
}

int RunMode(TSaverMode saver_mode, const std::string& handle_param, ApplicationHost& host) {
  host.StartApplication();
  Scene& scene = TheScene();
  scene.NumCubes = kDefaultCubes;
  scene.Rendered = true;
  scene.SpinLimit = kDefaultSpinLimit;
  try {
    switch (saver_mode) {
      case smPreview:
        return host.RunPreview(scene, handle_param);
      case smConfigure:
        host.RunSetupDialog(scene);
        break;
      default:
        // A preview, a non-zero window code or an exception returns before ReleaseInstance.
        if (const int code = host.RunSaverWindow(scene, saver_mode); code != 0) return code;
        break;
    }
  } catch (const std::exception& error) {
    host.ShowApplicationError(error.what());
    return 1;
  }
  host.ReleaseInstance();
  return 0;
}

}  // namespace

std::string UpperCase(std::string text) { return AsciiUpperCase(text); }

TSaverMode DecideSaverMode(const std::string& mode_param) {
  TSaverMode saver_mode = smRun;
  if (Selects(mode_param, 'A')) saver_mode = smChangePassword;
  if (Selects(mode_param, 'P')) saver_mode = smPreview;
  // Later tests override earlier ones, so C beats P and P beats A; an empty mode selects configure
  // and "/S" stays run.
  if (Selects(mode_param, 'C') || mode_param.empty()) saver_mode = smConfigure;
  return saver_mode;
}

int ProgramEntry(int argc, char** argv, ApplicationHost& host) {
  const std::string mode_param = UpperCase(argc > 1 ? argv[1] : "");
  const std::string handle_param = UpperCase(argc > 2 ? argv[2] : "");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const TSaverMode saver_mode = DecideSaverMode(mode_param);

  if (saver_mode == smChangePassword) {
    try {
      return host.ChangePassword(handle_param);
    } catch (const std::exception& error) {
      host.ShowApplicationError(error.what());
      return 1;
    }
  }

  // A value means the mode was refused and is the exit code.
  if (const std::optional<int> refused = host.CheckMode(saver_mode)) return *refused;

  // A second instance exits quietly with 0.
  if (!host.AcquireInstance()) return 0;

  if (std::string reason; !host.CanShowWindows(reason)) {
    std::fprintf(stderr, "quarlo: %s\n", reason.c_str());
    return 1;
  }
  return RunMode(saver_mode, handle_param, host);
}

}  // namespace quarlo
