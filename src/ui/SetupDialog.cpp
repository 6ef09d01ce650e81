#include "ui/SetupDialog.h"

namespace quarlo {

void RunSetupDialog(Scene& /*scene*/) {}  // not built yet

}  // namespace quarlo
