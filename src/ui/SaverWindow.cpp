#include "ui/SaverWindow.h"

namespace quarlo {

void RunSaverWindow(Scene& /*scene*/, TSaverMode /*saver_mode*/) {}  // not built yet

}  // namespace quarlo
