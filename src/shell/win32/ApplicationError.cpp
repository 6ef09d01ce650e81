/*
 * Shows an uncaught error's message in a task-modal error box.
 */
#include "shell/win32/ApplicationError.h"

#include <windows.h>

namespace quarlo {

void ShowApplicationError(const std::string& message) {
  ::MessageBoxA(nullptr, message.c_str(), kApplicationErrorTitle,
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace quarlo
