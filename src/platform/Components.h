// The saver's optional components (the password dialog) and how they are loaded: the system
// directory, LoadLibrary, GetProcAddress and FreeLibrary under names that <windows.h> leaves alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quarlo {

// What ends the system directory before a component's file name.
#ifdef _WIN32
inline constexpr char kPathDelimiter = '\\';
#else
inline constexpr char kPathDelimiter = '/';
#endif

struct LoadedModule;  // opaque: the platform's module handle
using ModuleHandle = LoadedModule*;
// Cast to the entry point's real type before calling.
using ProcAddress = void (*)();

// Where the components are: on POSIX, ExecutableDirectory() joined with the installed component
// folder, normalised, with no trailing slash; empty when the executable's folder is unknown. Never
// from the working directory or the environment.
[[nodiscard]] std::string ComponentSystemDirectory();
// The same from a given executable folder and relative component folder; empty when either is not
// what it should be (an absolute folder, a relative component path).
[[nodiscard]] std::string ComponentDirectory(const std::filesystem::path& executable_directory,
                                             const std::filesystem::path& relative_path);

// file_name in directory, with one separator between them; empty when directory is empty (the
// component folder is unknown).
[[nodiscard]] inline std::string ComponentPath(const std::string& directory,
                                               std::string_view file_name) {
  if (directory.empty()) return {};
  std::string path = directory;
  if (!path.ends_with(kPathDelimiter)) path += kPathDelimiter;
  path += file_name;
  return path;
}

// Loads the module at an absolute path; nullptr on failure or for a relative path (which the
// dynamic loader would look up in its search path).
[[nodiscard]] ModuleHandle LoadModule(const std::string& path);
// The exported function, or nullptr.
[[nodiscard]] ProcAddress ModuleEntry(ModuleHandle module, const std::string& name);
// Unloads the module; nullptr is ignored.
void UnloadModule(ModuleHandle module);

}  // namespace quarlo
