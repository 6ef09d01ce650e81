// The password component's second entry point: the check alone, for a saver that asks for the
// password itself (a Wayland lock draws its own prompt; no dialog window can go over a lock).
#pragma once

#include <cstddef>

namespace quarlo {

inline constexpr const char* kCheckEntryPoint = "CheckScreenSavePwd";

// password: length bytes, not terminated. True only for the right password of the user who runs
// the saver. The component wipes its own copies; the caller wipes its buffer.
using CheckScreenSavePwdFunction = bool (*)(const char* password, std::size_t length);

}  // namespace quarlo

#ifndef _WIN32
extern "C" {
bool CheckScreenSavePwd(const char* password, std::size_t length);
}
#endif
