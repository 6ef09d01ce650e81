// The setup dialog on Windows: TForm2's controls in a Win32 dialog, laid out from the form's 96-dpi
// table and scaled with the screen's DPI.
#pragma once

#include <windows.h>

#include <string_view>

#include "juggle/Scene.h"

namespace quarlo {

// owner: the window that "/c:HWND" names, which then owns the dialog; nullptr for none. Returns
// when the dialog has closed. Throws std::system_error when Windows cannot make the dialog.
void RunSetupDialog(Scene& scene, HWND owner);

// The window that the settings pass as "/c:HWND" (the first argument, upper-cased), when it names
// one; nullptr for "/c", "c" or no argument, and for a handle that is no window.
[[nodiscard]] HWND SetupDialogOwner(std::string_view mode_param);

}  // namespace quarlo
