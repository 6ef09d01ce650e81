// The password change: handed to the component "MPR.DLL" in the component directory, if any.
#pragma once

#include <string>

namespace quarlo {

// Returns the exit code. Throws EConvertError when the component's function is found and
// handle_param is not a number.
int ChangePassword(const std::string& handle_param);

}  // namespace quarlo
