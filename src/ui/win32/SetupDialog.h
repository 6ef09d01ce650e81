// The setup dialog on Windows: TForm2's controls in a Win32 dialog, laid out from the form's 96-dpi
// table and scaled with the screen's DPI.
#pragma once

#include <windows.h>

#include "juggle/Scene.h"

namespace quarlo {

// owner: the window that "/c:HWND" names, which then owns the dialog; nullptr for none. Returns
// when the dialog has closed. Throws std::system_error when Windows cannot make the dialog.
void RunSetupDialog(Scene& scene, HWND owner);

}  // namespace quarlo
