#include "shell/Preview.h"

#include "platform/StrToInt.h"

namespace quarlo {

int RunPreview(Scene& /*scene*/, const std::string& handle_param, InstanceLock& lock) {
  (void)StrToInt(handle_param);  // the drawing loop is not built yet
  lock.Close();
  return 0;
}

}  // namespace quarlo
