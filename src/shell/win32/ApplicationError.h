// The report of an error that nothing caught: a box titled "Application Error" with its message.
#pragma once

#include <string>

namespace quarlo {

inline constexpr const char* kApplicationErrorTitle = "Application Error";

// MessageBoxA with the message; returns when the user has closed it.
void ShowApplicationError(const std::string& message);

}  // namespace quarlo
