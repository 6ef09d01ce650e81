// Where the Windows build keeps its files besides Paths.h's: the per-user folder that takes the
// settings when the Windows directory cannot.
#pragma once

#include <filesystem>

namespace quarlo {

// The Windows directory (GetWindowsDirectoryA); empty when it cannot be had.
[[nodiscard]] std::filesystem::path WindowsDirectory();
// The current user's local application data folder joined with "Quarlo"; not created here.
// Empty when the folder cannot be had.
[[nodiscard]] std::filesystem::path PerUserDirectory();

}  // namespace quarlo
