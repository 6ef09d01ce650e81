// Until these modes have their Windows windows, each ends quietly, as on a platform without them.
#include "shell/win32/Modes.h"

#include "platform/StrToInt.h"

namespace quarlo {

int RunSetupDialog(Scene& /*scene*/) { return 0; }

int RunPreview(Scene& /*scene*/, const std::string& handle_param, SaverSemaphore& semaphore) {
  (void)StrToInt(handle_param);  // a handle that is no number is the one error a preview reports
  semaphore.Close();
  return 0;
}

int RunChangePassword(const std::string& /*handle_param*/) { return 0; }

}  // namespace quarlo
