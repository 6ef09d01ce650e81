// The password change of Quarlo.scr (/a HWND), called by ProgramEntry before anything else; the
// setup dialog (ui/win32/SetupDialog.h) and the preview (shell/win32/Preview.h) have theirs.
#pragma once

#include <string>

namespace quarlo {

// Hands the password change to MPR.DLL from the system directory; returns the exit code. Throws
// EConvertError when the function is there and handle_param is no number.
int RunChangePassword(const std::string& handle_param);

}  // namespace quarlo
