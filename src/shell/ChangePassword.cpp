#include "shell/ChangePassword.h"

namespace quarlo {

int ChangePassword(const std::string& /*handle_param*/) {
  return 0;  // no component ships on Linux; the full path is not built yet
}

}  // namespace quarlo
