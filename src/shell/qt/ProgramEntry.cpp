/*
 * Runs the Linux program from its command line. It upper-cases the first two arguments and picks a
 * mode from the first. A password change runs at once, before any toolkit or instance check. Every
 * other mode selects the X11 toolkit, refuses a password lock on a Wayland session, and ends
 * quietly if another instance holds the lock. It also needs a display. RunMode then makes the
 * application object, sets the scene's defaults and runs the mode; an exception the mode lets out
 * is reported and gives exit code 1.
 */
#include "shell/qt/ProgramEntry.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "juggle/Scene.h"
#include "platform/InstanceLock.h"
#include "platform/x11/Display.h"
#include "platform/x11/InputGrab.h"
#include "shell/ChangePassword.h"
#include "shell/qt/ApplicationError.h"
#include "shell/x11/Preview.h"
#include "ui/qt/SaverWindow.h"
#include "ui/qt/SetupDialog.h"

namespace quarlo {
namespace {

// rfind from position 0 can only match at the start, so this is true just when text begins with
// prefix.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "/P", "-P" or any text whose first byte is the letter selects it, so "P" and "PREVIEW" do too;
// both sides are expected upper-case.
bool Selects(const std::string& mode_param, char letter) {
  const std::string slash = {'/', letter};
  const std::string minus = {'-', letter};
  return StartsWith(mode_param, slash.c_str()) || StartsWith(mode_param, minus.c_str()) ||
         (!mode_param.empty() && mode_param[0] == letter);
}

// The one process-wide scene: settings, cubes, schedule and frame.
Scene& TheScene() {
  // Built on the first call and kept until the program ends.
  static Scene scene;
  return scene;
}

int RunMode(TSaverMode saver_mode, const std::string& handle_param, int& argc, char** argv,
            InstanceLock& lock) {
  // The modes' windows and dialogs need this object; it ends when RunMode returns.
  SaverApplication application(argc, argv);
  Scene& scene = TheScene();
  // Every mode starts from these values.
  scene.NumCubes = kDefaultCubes;
  scene.Rendered = true;
  scene.SpinLimit = kDefaultSpinLimit;
  try {
    switch (saver_mode) {
      case smPreview:
        // The preview is given the lock and returns its own code, never reaching lock.Close below.
        return RunPreview(scene, handle_param, lock, [] { QCoreApplication::processEvents(); });
      case smConfigure:
        RunSetupDialog(scene);
        break;
      default:
        // A nonzero code returns at once, also skipping lock.Close.
        if (const int code = RunSaverWindow(scene, saver_mode); code != 0) return code;
        break;
    }
  } catch (const std::exception& error) {
    ShowApplicationError(error.what());
    return 1;
  }
  // Reached only after the setup dialog or a saver run that returned 0.
  lock.Close();
  return 0;
}

}  // namespace

// Only bytes 'a'..'z' change: "/p" becomes "/P"; bytes above 0x7F stay as they are.
std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Each test can override the one before, so C wins over P and P over A. "" gives configure, "/A"
// change password, and "/S" or any unmatched text a full-screen run.
TSaverMode DecideSaverMode(const std::string& mode_param) {
  TSaverMode saver_mode = smRun;
  if (Selects(mode_param, 'A')) saver_mode = smChangePassword;
  if (Selects(mode_param, 'P')) saver_mode = smPreview;
  if (Selects(mode_param, 'C') || mode_param.empty()) saver_mode = smConfigure;
  return saver_mode;
}

int ProgramEntry(int argc, char** argv) {
  // A missing argument becomes "", which picks the setup dialog.
  const std::string mode_param = UpperCase(argc > 1 ? argv[1] : "");
  const std::string handle_param = UpperCase(argc > 2 ? argv[2] : "");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const TSaverMode saver_mode = DecideSaverMode(mode_param);

  // Its errors are shown as the error box, with exit code 1.
  if (saver_mode == smChangePassword) {
    try {
      return ChangePassword(handle_param);
    } catch (const std::exception& error) {
      ShowApplicationError(error.what());
      return 1;
    }
  }

  // Chosen before RunMode makes the application object.
  UseX11Toolkit();
  if (saver_mode == smRun && WaylandSession() && PasswordInForce()) {
    // Grabs through XWayland keep the input from X11 programs only: no lock at all.
    std::fprintf(stderr,
                 "quarlo: cannot lock the screen of a Wayland session (an X11 program cannot keep "
                 "the input from Wayland programs); use the desktop's own screen locker\n");
    return kExitLockFailed;
  }

  InstanceLock lock;
  // A second instance ends with 0, as if it had run.
  if (lock.Acquire() == LockResult::AlreadyRunning) return 0;

  if (std::string reason; !DisplayAvailable(reason)) {
    std::fprintf(stderr, "quarlo: %s\n", reason.c_str());
    return 1;
  }
  // argc goes by reference because the application object is built on it.
  return RunMode(saver_mode, handle_param, argc, argv, lock);
}

}  // namespace quarlo
