#include "platform/Components.h"

#include <windows.h>

namespace quarlo {

std::string ComponentSystemDirectory() {
  // MAX_PATH characters, as the classic call is made; the text is cut to the length returned.
  char buffer[MAX_PATH];
  const UINT length = ::GetSystemDirectoryA(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(buffer, length);
}

ModuleHandle LoadModule(const std::string& path) {
  // No error box for a component that cannot be loaded: the caller decides.
  const UINT old_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = ::LoadLibraryA(path.c_str());
  ::SetErrorMode(old_mode);
  return reinterpret_cast<ModuleHandle>(module);
}

ProcAddress ModuleEntry(ModuleHandle module, const std::string& name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<ProcAddress>(
      ::GetProcAddress(reinterpret_cast<HMODULE>(module), name.c_str()));
}

void UnloadModule(ModuleHandle module) {
  if (module != nullptr) ::FreeLibrary(reinterpret_cast<HMODULE>(module));
}

}  // namespace quarlo
