// Whether an X server can be had, asked before the toolkit starts (which would abort without one).
#pragma once

#include <string>

namespace quarlo {

// True when the X display named by $DISPLAY accepts a connection, or when the toolkit is told to
// run without one (QT_QPA_PLATFORM=offscreen); otherwise false with a one-line reason.
[[nodiscard]] bool DisplayAvailable(std::string& reason);

}  // namespace quarlo
