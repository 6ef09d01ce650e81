// Where the saver keeps its per-user files, and where it finds its components.
#pragma once

#include <filesystem>

namespace quarlo {

// $XDG_CONFIG_HOME/quarlo, or ~/.config/quarlo; not created here.
[[nodiscard]] std::filesystem::path ConfigDirectory();
// Creates ConfigDirectory() (mode 0700) when it is missing; returns it.
std::filesystem::path EnsureConfigDirectory();
// The folder of the running executable, from /proc/self/exe (never the working directory).
[[nodiscard]] std::filesystem::path ExecutableDirectory();

}  // namespace quarlo
