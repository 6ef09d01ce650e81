// The report of an error that nothing else caught: an error box titled "Application Error" and the
// same message on standard error.
#pragma once

#include <string>

namespace quarlo {

// Shows the box when a display can be had (creating the application object if needed); always
// writes the message to standard error.
void ShowApplicationError(const std::string& message);

}  // namespace quarlo
