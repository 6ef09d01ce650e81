#include "ui/PasswordCheck.h"

#include <string>
#include <utility>

#include "platform/PasswordComponents.h"
#include "platform/PasswordFlag.h"

namespace quarlo {
namespace {

// The cursor shows while the check runs and hides again however the check ends.
class CursorShownDuringCheck {
 public:
  explicit CursorShownDuringCheck(const std::function<void(bool)>& show_cursor)
      : m_show_cursor(show_cursor) {
    m_show_cursor(true);
  }
  ~CursorShownDuringCheck() {
    try {
      m_show_cursor(false);
    } catch (...) {  // a destructor must not throw; the counter is ours and cannot fail
    }
  }
  CursorShownDuringCheck(const CursorShownDuringCheck&) = delete;
  CursorShownDuringCheck& operator=(const CursorShownDuringCheck&) = delete;

 private:
  const std::function<void(bool)>& m_show_cursor;
};

// Unloads the component however the check leaves it.
class ComponentUnloader {
 public:
  ComponentUnloader(ModuleHandle module, const std::function<void(ModuleHandle)>& free)
      : m_module(module), m_free(free) {}
  ~ComponentUnloader() {
    try {
      m_free(m_module);
    } catch (...) {  // nothing to do about a module that will not unload
    }
  }
  ComponentUnloader(const ComponentUnloader&) = delete;
  ComponentUnloader& operator=(const ComponentUnloader&) = delete;

 private:
  ModuleHandle m_module;
  const std::function<void(ModuleHandle)>& m_free;
};

// Whether the flag puts a password in force. Without a lock a flag that is not there (or not a
// dword) means none; a lock ends only on a readable 0.
bool PasswordOn(const TRegistry& registry, bool opened, const PasswordPlatform& platform) {
  if (opened) {
    try {
      return ReadPasswordFlag(registry);
    } catch (const ERegistryException&) {  // missing or mistyped
    }
  }
  return !platform.ErrorsClose || registry.Faulty();
}

// From reading the flag to unloading the component; true when the run ends.
bool CheckWithComponent(std::uint64_t window, const TRegistry& registry, bool opened,
                        const PasswordPlatform& platform) {
  if (!PasswordOn(registry, opened, platform)) return true;
  const std::string path = ComponentPath(platform.SystemDirectory(), kPasswordComponent);
  if (path.empty()) return true;
  const ModuleHandle module = platform.Load(path);
  if (module == nullptr) return true;
  const ComponentUnloader unloader(module, platform.Free);
  const ProcAddress entry = platform.Find(module, kVerifyEntryPoint);
  if (entry == nullptr) return true;
  // The component's own errors are caught here, while its code is still loaded.
  try {
    return CallVerifyScreenSavePwd(entry, window);
  } catch (...) {
    return platform.ErrorsClose;
  }
}

}  // namespace

PasswordPlatform LockPlatform(ModuleHandle component) {
  PasswordPlatform platform;
  // Never empty: an unknown folder would end the run before the kept component is asked.
  platform.SystemDirectory = [] { return std::string("kept"); };
  platform.Load = [component](const std::string&) { return component; };
  platform.Free = [](ModuleHandle) {};
  platform.ErrorsClose = false;
  return platform;
}

bool PasswordCheckCloses(std::uint64_t window, const std::function<void(bool show)>& show_cursor,
                         const PasswordPlatform& platform) noexcept {
  try {
    const std::unique_ptr<TRegistry> registry = platform.CreateRegistry();
    if (registry == nullptr) return platform.ErrorsClose;
    const bool opened = OpenPasswordFlagKey(*registry);
    if (!opened && !PasswordOn(*registry, opened, platform)) return true;
    try {
      const CursorShownDuringCheck cursor(show_cursor);
      return CheckWithComponent(window, *registry, opened, platform);
    } catch (...) {
      return platform.ErrorsClose;
    }
  } catch (...) {
    return platform.ErrorsClose;
  }
}

}  // namespace quarlo
