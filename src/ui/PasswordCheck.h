// The password check that decides whether input ends a full-screen run: the registry flag says
// whether a password is in force, the password component in the component folder checks it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Components.h"
#include "platform/PasswordComponents.h"
#include "platform/Registry.h"

namespace quarlo {

// Where the check finds the registry, the component folder and the loader; tests give their own.
struct PasswordPlatform {
  std::function<std::unique_ptr<TRegistry>()> CreateRegistry = [] {
    return std::make_unique<TRegistry>();
  };
  std::function<std::string()> SystemDirectory = ComponentSystemDirectory;
  std::function<ModuleHandle(const std::string&)> Load = LoadModule;
  std::function<ProcAddress(ModuleHandle, const std::string&)> Find = ModuleEntry;
  std::function<void(ModuleHandle)> Free = UnloadModule;
  // Whether an error on the way ends the run. A lock (a guarded run) says no: there only a
  // readable flag of 0 or the right password ends it.
  bool ErrorsClose = true;
};

// The check of a lock: the component it loaded once at its start, used for every check and never
// unloaded (an upgrade during the lock changes nothing), and errors that keep the lock.
[[nodiscard]] PasswordPlatform LockPlatform(ModuleHandle component);

// True when the run is to end (CloseNow): no password in force, the password confirmed, or any
// failure on the way (unless platform.ErrorsClose says otherwise). A registry file that is there
// but cannot be read or parsed puts a password in force. Shows the cursor (show_cursor(true))
// around the registry read and the component's dialog and hides it again in every case. window owns
// the dialog. Never throws.
[[nodiscard]] bool PasswordCheckCloses(std::uint64_t window,
                                       const std::function<void(bool show)>& show_cursor,
                                       const PasswordPlatform& platform) noexcept;

}  // namespace quarlo
