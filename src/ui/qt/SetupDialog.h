// The setup dialog: edits the number of cubes and the cube type and saves them.
#pragma once

#include "juggle/Scene.h"

namespace quarlo {

// Needs a QApplication. Returns when the dialog has closed.
void RunSetupDialog(Scene& scene);

}  // namespace quarlo
