#include "shell/wayland/WaylandRun.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ext-session-lock-v1-client.h"
#include "juggle/Scene.h"
#include "platform/InstanceLock.h"
#include "platform/PasswordCheckEntry.h"
#include "platform/PasswordComponents.h"
#include "platform/PasswordFlag.h"
#include "platform/wayland/WaylandClient.h"
#include "shell/wayland/LockDetach.h"
#include "shell/wayland/OutputCovers.h"
#include "shell/wayland/PasswordPrompt.h"
#include "shell/wayland/WaylandSaver.h"

namespace quarlo {
namespace {

// The exit code of a run that the compositor cannot hold, as when an X11 lock cannot be had.
constexpr int kExitRefused = 1;

// What the lock's password check reaches from the component's entry point, which takes no
// context: the prompt of the running lock and the component's check.
PasswordPrompt* g_prompt = nullptr;
CheckScreenSavePwdFunction g_check = nullptr;

bool VerifyOnLockSurface(std::uint64_t /*window*/) {
  return g_prompt != nullptr && g_check != nullptr && g_prompt->Ask(g_check);
}

// The component of a lock, loaded once before anything is shown and kept: a component missing or
// without its check is a broken install, refused then, never a reason to unlock later.
ModuleHandle LoadLockComponent(std::string& reason) {
  const std::string path = ComponentPath(ComponentSystemDirectory(), kPasswordComponent);
  const ModuleHandle module = path.empty() ? nullptr : LoadModule(path);
  if (module == nullptr) {
    reason = "the password component " + path + " cannot be loaded";
    return nullptr;
  }
  g_check = reinterpret_cast<CheckScreenSavePwdFunction>(ModuleEntry(module, kCheckEntryPoint));
  if (g_check == nullptr) {
    reason = "the password component " + path + " has no " + kCheckEntryPoint;
    return nullptr;
  }
  return module;
}

// The check's rules over the kept component, with the prompt drawn here; as in an X11 lock, an
// error on the way keeps the lock.
PasswordPlatform LockPasswordPlatform(ModuleHandle component) {
  PasswordPlatform platform = LockPlatform(component);
  platform.Find = [](ModuleHandle, const std::string&) {
    return reinterpret_cast<ProcAddress>(&VerifyOnLockSurface);
  };
  return platform;
}

struct LockState {
  bool locked = false;
  bool finished = false;
  WaylandSaver* saver = nullptr;
};

const ext_session_lock_v1_listener kLockListener = {
    [](void* data, ext_session_lock_v1*) {
      static_cast<LockState*>(data)->locked = true;
      LockDetach::Covered();
    },
    [](void* data, ext_session_lock_v1*) {
      auto& state = *static_cast<LockState*>(data);
      state.finished = true;
      if (state.saver != nullptr) state.saver->Stop();
    },
};

// The compositor's missing parts for this run, named; empty when it has them all.
std::string Missing(const WaylandClient& client, bool locked) {
  if (client.Compositor() == nullptr) return "wl_compositor";
  if (client.Subcompositor() == nullptr) return "wl_subcompositor";
  if (client.Shm() == nullptr) return "wl_shm";
  if (locked && client.SessionLockManager() == nullptr) return "ext-session-lock-v1";
  if (!locked && client.LayerShell() == nullptr) return "wlr-layer-shell-unstable-v1";
  return {};
}

int RunSession(WaylandClient& client, ModuleHandle component) {
  const bool locked = component != nullptr;
  auto scene = std::make_unique<Scene>();
  scene->NumCubes = kDefaultCubes;
  scene->Rendered = true;
  scene->SpinLimit = kDefaultSpinLimit;

  LockState lock_state;
  ext_session_lock_v1* lock = nullptr;
  if (locked) {
    lock = ext_session_lock_manager_v1_lock(client.SessionLockManager());
    ext_session_lock_v1_add_listener(lock, &kLockListener, &lock_state);
  }
  OutputCovers covers(client, lock);
  WaylandSaver saver(client, covers, *scene,
                     locked ? LockPasswordPlatform(component) : PasswordPlatform{});
  PasswordPrompt prompt(saver);
  g_prompt = &prompt;
  lock_state.saver = &saver;
  if (!locked) saver.OnJuggleStarted([] { LockDetach::Covered(); });
  covers.CoverAll();
  const bool connected = saver.Run();
  g_prompt = nullptr;
  lock_state.saver = nullptr;

  if (lock_state.finished) {
    std::fprintf(stderr,
                 "quarlo: cannot lock the screen: the compositor refused the session lock "
                 "(another locker holds it)\n");
    if (lock != nullptr) ext_session_lock_v1_destroy(lock);
    client.Roundtrip();
    return kExitRefused;
  }
  if (!connected) {
    // The compositor keeps a lock whose locker is gone; nothing here can undo that.
    std::fprintf(stderr, "quarlo: the connection to the Wayland compositor was lost\n");
    return kExitRefused;
  }
  if (lock != nullptr) {
    // Only now, after the right password: the compositor unlocks.
    ext_session_lock_v1_unlock_and_destroy(lock);
  }
  client.Roundtrip();
  return 0;
}

}  // namespace

std::optional<int> RunOnWayland(TSaverMode saver_mode) {
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  if (saver_mode != smRun || wayland_display == nullptr || *wayland_display == '\0') {
    return std::nullopt;
  }
  InstanceLock guard;
  if (guard.Acquire() == LockResult::AlreadyRunning) return 0;
  const bool locked = PasswordInForce();
  ModuleHandle component = nullptr;
  if (locked) {
    std::string reason;
    component = LoadLockComponent(reason);
    if (component == nullptr) {
      std::fprintf(stderr, "quarlo: cannot lock the screen: %s\n", reason.c_str());
      return kExitRefused;
    }
  }
  LockDetach detach;  // returns in the parent once the screen is covered, when asked to
  if (detach.Parent()) return detach.Wait();

  WaylandClient client;
  if (!client.Connected() || !client.Start()) {
    std::fprintf(stderr, "quarlo: cannot connect to the Wayland compositor '%s'\n",
                 wayland_display);
    return kExitRefused;
  }
  if (const std::string missing = Missing(client, locked); !missing.empty()) {
    std::fprintf(stderr,
                 locked ? "quarlo: cannot lock the screen: the compositor has no %s\n"
                        : "quarlo: cannot cover the screen: the compositor has no %s\n",
                 missing.c_str());
    return kExitRefused;
  }
  return RunSession(client, component);
}

}  // namespace quarlo
