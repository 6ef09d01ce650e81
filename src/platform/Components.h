// The saver's optional components (the password dialog) and how they are loaded: from the
// component folder that belongs to the executable, in place of the system directory and
// LoadLibrary.
#pragma once

#include <filesystem>
#include <string>

namespace quarlo {

struct LoadedModule;  // opaque: a dlopen handle
using ModuleHandle = LoadedModule*;
// Cast to the entry point's real type before calling.
using ProcAddress = void (*)();

// ExecutableDirectory() joined with the installed component folder, normalised, with no trailing
// slash; empty when the executable's folder is unknown. Never from the working directory or the
// environment.
[[nodiscard]] std::string GetSystemDirectory();
// The same from a given executable folder and relative component folder; empty when either is not
// what it should be (an absolute folder, a relative component path).
[[nodiscard]] std::string ComponentDirectory(const std::filesystem::path& executable_directory,
                                             const std::filesystem::path& relative_path);

// Loads the module at an absolute path; nullptr on failure or for a relative path (which the
// dynamic loader would look up in its search path).
[[nodiscard]] ModuleHandle LoadLibrary(const std::string& path);
// The exported function, or nullptr.
[[nodiscard]] ProcAddress GetProcAddress(ModuleHandle module, const std::string& name);
// Unloads the module; nullptr is ignored.
void FreeLibrary(ModuleHandle module);

}  // namespace quarlo
