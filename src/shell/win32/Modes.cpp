/*
 * Forwards the password change to ChangePassword and returns its exit code.
 */
#include "shell/win32/Modes.h"

#include "shell/ChangePassword.h"

namespace quarlo {

int RunChangePassword(const std::string& handle_param) { return ChangePassword(handle_param); }

}  // namespace quarlo
