// Until the password change calls MPR.DLL the Windows way, it ends quietly, as on a platform
// without the component.
#include "shell/win32/Modes.h"

namespace quarlo {

int RunChangePassword(const std::string& /*handle_param*/) { return 0; }

}  // namespace quarlo
