#include "shell/ChangePassword.h"

#include "platform/Components.h"
#include "platform/PasswordComponents.h"
#include "platform/StrToInt.h"

namespace quarlo {
namespace {

// Unloads the component also when the handle conversion throws.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(ModuleHandle module) : m_module(module) {}
  ~LoadedLibrary() { UnloadModule(m_module); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

 private:
  ModuleHandle m_module;
};

}  // namespace

int ChangePassword(const std::string& handle_param) {
  const std::string path = ComponentPath(ComponentSystemDirectory(), kChangeComponent);
  if (path.empty()) return 0;

  const ModuleHandle module = LoadModule(path);
  if (module == nullptr) return 0;
  const LoadedLibrary library(module);

  const ProcAddress address = ModuleEntry(module, kChangeEntryPoint);
  if (address == nullptr) return 0;
  // Converted only once the function is known: without it a bad handle is no error.
  const std::int32_t handle = StrToInt(handle_param);
  CallPwdChangePasswordA(address, handle);
  return 0;
}

}  // namespace quarlo
