// One entry per mode of Quarlo.scr besides the full-screen run, each called by ProgramEntry after
// the common start (semaphore, defaults). Each returns the exit code; an error that reaches the
// user (a handle that is no number) is thrown, and ProgramEntry reports it.
#pragma once

#include <string>

#include "juggle/Scene.h"
#include "platform/win32/Semaphore.h"

namespace quarlo {

// /c: the setup dialog as the main form, until it closes.
int RunSetupDialog(Scene& scene);
// /p HWND: draws into the given window until it is hidden or destroyed; gives the semaphore back
// at its end. Throws EConvertError when handle_param is no number.
int RunPreview(Scene& scene, const std::string& handle_param, SaverSemaphore& semaphore);
// /a HWND: hands the password change to MPR.DLL from the system directory.
int RunChangePassword(const std::string& handle_param);

}  // namespace quarlo
