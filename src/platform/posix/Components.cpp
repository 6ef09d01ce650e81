/*
 * Finds and loads component libraries on POSIX. The component folder is the executable's folder
 * joined with a build-time relative path, and modules are opened with dlopen, looked up with dlsym
 * and released with dlclose.
 */
#include "platform/Components.h"

#include <dlfcn.h>

#include "platform/Paths.h"

#ifndef QUARLO_COMPONENT_RELPATH
#error "QUARLO_COMPONENT_RELPATH must name the component folder relative to the executable's"
#endif

namespace quarlo {

std::string ComponentSystemDirectory() {
  return ComponentDirectory(ExecutableDirectory(), QUARLO_COMPONENT_RELPATH);
}

std::string ComponentDirectory(const std::filesystem::path& executable_directory,
                               const std::filesystem::path& relative_path) {
  // ExecutableDirectory gives an empty path when /proc/self/exe cannot be read; that is not
  // absolute, so the result is empty too.
  if (!executable_directory.is_absolute() || relative_path.is_absolute()) return {};
  std::string directory = (executable_directory / relative_path).lexically_normal().string();
  // A trailing slash left by normalizing is dropped, so "/opt/q/lib/" becomes "/opt/q/lib", while
  // "/" itself stays.
  if (directory.size() > 1 && directory.ends_with('/')) directory.pop_back();
  return directory;
}

ModuleHandle LoadModule(const std::string& path) {
  // A name without a slash would make dlopen search the library path, so only absolute paths load.
  if (!path.starts_with('/')) return nullptr;
  // RTLD_NOW: a component with a missing dependency fails here, not mid-check.
  return static_cast<ModuleHandle>(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

ProcAddress ModuleEntry(ModuleHandle module, const std::string& name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<ProcAddress>(::dlsym(module, name.c_str()));
}

void UnloadModule(ModuleHandle module) {
  if (module != nullptr) ::dlclose(module);
}

}  // namespace quarlo
