/*
 * Holds one Wayland connection and turns the compositor's C callbacks into calls on a
 * WaylandClient or a WaylandOutput through each listener's data pointer. Start binds the globals;
 * outputs are kept in m_outputs, take their place from xdg-output when the manager exists, and are
 * reported once complete and again just before removal. Seat capabilities create or release the
 * keyboard and pointer, whose events reach the WaylandInputEvents callbacks, keys translated
 * through the KeyboardMap. Dispatch drives all of it from the caller's loop.
 */
#include "platform/wayland/WaylandClient.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ext-session-lock-v1-client.h"
#include "platform/wayland/KeyboardMap.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace quarlo {
namespace {

WaylandClient& Client(void* data) { return *static_cast<WaylandClient*>(data); }

// The first version that has what we use, or nothing when the compositor's is older.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  // The cap matters because the listeners below hold null entries for events of later versions.
  // Example: offered 9, wanted 5 binds 5; offered 3 binds 3.
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// Used only while no xdg_output exists for the output; once one does, its logical position wins
// even if this event comes later.
void OutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                    std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
  auto& output = *static_cast<WaylandOutput*>(data);
  if (output.xdg_output != nullptr) return;  // the xdg-output place is the one to trust
  output.x = x;
  output.y = y;
}

const zxdg_output_v1_listener kXdgOutputListener = {
    [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
      auto& output = *static_cast<WaylandOutput*>(data);
      output.x = x;
      output.y = y;
    },
    [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
    [](void*, zxdg_output_v1*) {},
    [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {},
};
void OutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void OutputScale(void* data, wl_output*, std::int32_t factor) {
  // A zero or negative factor is taken as 1.
  static_cast<WaylandOutput*>(data)->scale = std::max(1, factor);
}

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
       std::uint32_t version) { Client(data).Global(registry, name, interface, version); },
    [](void* data, wl_registry*, std::uint32_t name) { Client(data).GlobalRemove(name); },
};

const wl_seat_listener kSeatListener = {
    [](void* data, wl_seat*, std::uint32_t capabilities) {
      Client(data).SeatCapabilities(capabilities);
    },
    [](void*, wl_seat*, const char*) {},
};

const wl_keyboard_listener kKeyboardListener = {
    [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
      // The fd is ours either way: Load closes it, and any other format is closed unread.
      if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        Client(data).Keys().Load(fd, size);
      } else {
        close(fd);
      }
    },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
       std::uint32_t state) {
      WaylandClient& client = Client(data);
      // Only presses reach the key callback; releases are dropped. Text and Symbol use the
      // modifiers from the latest modifiers event.
      if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !client.Input().key) return;
      client.Input().key(client.Keys().Text(key), client.Keys().Symbol(key));
    },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
       std::uint32_t locked,
       std::uint32_t group) { Client(data).Keys().Modifiers(depressed, latched, locked, group); },
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// The surface the pointer is on, for motion events, which do not name it.
wl_surface* g_pointer_surface = nullptr;

const wl_pointer_listener kPointerListener = {
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
       wl_fixed_t y) {
      WaylandClient& client = Client(data);
      // Enter reports the serial first, then counts as a motion to the entry point.
      g_pointer_surface = surface;
      if (client.Input().pointer_enter) client.Input().pointer_enter(serial);
      if (client.Input().pointer_motion) {
        client.Input().pointer_motion(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
      }
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface*) { g_pointer_surface = nullptr; },
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
      WaylandClient& client = Client(data);
      // Motion after a leave and before the next enter is dropped.
      if (client.Input().pointer_motion && g_pointer_surface != nullptr) {
        client.Input().pointer_motion(g_pointer_surface, wl_fixed_to_double(x),
                                      wl_fixed_to_double(y));
      }
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    nullptr,  // axis_value120: pointer version 8, not bound
};

const wl_output_listener kOutputListener = {
    OutputGeometry,
    OutputMode,
    [](void* data, wl_output*) {
      auto& output = *static_cast<WaylandOutput*>(data);
      // Done can arrive again after later changes; OutputDone reports only the first.
      output.client->OutputDone(output);
    },
    OutputScale,
    nullptr,  // name and description: output version 4, not bound
    nullptr,
};
}  // namespace

// A null name makes libwayland use the socket named by WAYLAND_DISPLAY. The KeyboardMap exists
// even without a connection, so Keys() has an object from the start.
WaylandClient::WaylandClient()
    : m_display(wl_display_connect(nullptr)), m_keys(std::make_unique<KeyboardMap>()) {}

WaylandClient::~WaylandClient() {
  if (m_display != nullptr) wl_display_disconnect(m_display);
}

bool WaylandClient::Start() {
  if (m_display == nullptr) return false;
  m_registry = wl_display_get_registry(m_display);
  wl_registry_add_listener(m_registry, &kRegistryListener, this);
  // The globals, then the outputs' descriptions and the seat's capabilities.
  return Roundtrip() && Roundtrip();
}

void WaylandClient::Global(wl_registry* registry, std::uint32_t name, const char* interface,
                           std::uint32_t version) {
  const auto is = [interface](const wl_interface& known) {
    return std::strcmp(interface, known.name) == 0;
  };
  if (is(wl_compositor_interface)) {
    m_compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (is(wl_subcompositor_interface)) {
    m_subcompositor =
        Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
  } else if (is(wl_shm_interface)) {
    m_shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (is(wl_seat_interface) && m_seat == nullptr) {
    // Only the first seat offered is bound; later ones are ignored.
    m_seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(m_seat, &kSeatListener, this);
  } else if (is(zwlr_layer_shell_v1_interface)) {
    m_layer_shell =
        Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 1);
  } else if (is(ext_session_lock_manager_v1_interface)) {
    m_lock_manager = Bind<ext_session_lock_manager_v1>(
        registry, name, &ext_session_lock_manager_v1_interface, version, 1);
  } else if (is(zxdg_output_manager_v1_interface)) {
    m_xdg_output_manager =
        Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 2);
    // The manager may arrive after some outputs; those already known are asked for their place
    // now.
    for (const auto& output : m_outputs) WatchPlace(*output);
  } else if (is(wl_output_interface)) {
    // Each output sits behind a unique_ptr so that its address, which its listeners hold as data,
    // stays put when m_outputs grows.
    auto output = std::make_unique<WaylandOutput>();
    output->name = name;
    output->client = this;
    output->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    WatchPlace(*output);
    m_outputs.push_back(std::move(output));
  }
}

void WaylandClient::GlobalRemove(std::uint32_t name) {
  const auto gone = std::find_if(m_outputs.begin(), m_outputs.end(),
                                 [name](const auto& output) { return output->name == name; });
  if (gone == m_outputs.end()) return;
  // Only outputs that were reported as added are reported as removed, and the callback runs before
  // the object is freed.
  if ((*gone)->done && m_output_removed) m_output_removed(**gone);
  // The xdg_output is destroyed before the wl_output it describes.
  if ((*gone)->xdg_output != nullptr) zxdg_output_v1_destroy((*gone)->xdg_output);
  wl_output_destroy((*gone)->output);
  m_outputs.erase(gone);
}

void WaylandClient::WatchPlace(WaylandOutput& output) {
  // Returns early without a manager or when the output is already watched, so a second call asks
  // nothing.
  if (m_xdg_output_manager == nullptr || output.xdg_output != nullptr) return;
  output.xdg_output = zxdg_output_manager_v1_get_xdg_output(m_xdg_output_manager, output.output);
  zxdg_output_v1_add_listener(output.xdg_output, &kXdgOutputListener, &output);
}

void WaylandClient::OutputDone(WaylandOutput& output) {
  if (output.done) return;
  output.done = true;
  if (m_output_added) m_output_added(output);
}

void WaylandClient::OnOutputs(std::function<void(WaylandOutput&)> added,
                              std::function<void(WaylandOutput&)> removed) {
  m_output_added = std::move(added);
  m_output_removed = std::move(removed);
}

void WaylandClient::SeatCapabilities(std::uint32_t capabilities) {
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  // Each device is created on gaining the capability and released on losing it; a repeat of the
  // same capabilities changes nothing.
  if (keyboard && m_keyboard == nullptr) {
    m_keyboard = wl_seat_get_keyboard(m_seat);
    wl_keyboard_add_listener(m_keyboard, &kKeyboardListener, this);
  } else if (!keyboard && m_keyboard != nullptr) {
    wl_keyboard_release(m_keyboard);
    m_keyboard = nullptr;
  }
  if (pointer && m_pointer == nullptr) {
    m_pointer = wl_seat_get_pointer(m_seat);
    wl_pointer_add_listener(m_pointer, &kPointerListener, this);
  } else if (!pointer && m_pointer != nullptr) {
    wl_pointer_release(m_pointer);
    m_pointer = nullptr;
  }
}

void WaylandClient::HideCursor(std::uint32_t serial) {
  // A null surface hides the cursor; the serial must come from the pointer's latest enter for the
  // compositor to accept it.
  if (m_pointer != nullptr) wl_pointer_set_cursor(m_pointer, serial, nullptr, 0, 0);
}

bool WaylandClient::Dispatch(int timeout_ms) {
  // prepare_read fails while events already sit in the queue; those are dispatched first so none
  // wait behind the poll.
  while (wl_display_prepare_read(m_display) != 0) {
    if (wl_display_dispatch_pending(m_display) < 0) return false;
  }
  // EAGAIN means the socket is full; the rest goes out on a later flush, so the wait still goes
  // ahead.
  if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(m_display);
    return false;
  }
  pollfd fd = {wl_display_get_fd(m_display), POLLIN, 0};
  // read_events consumes the prepared read; every other path must cancel it instead.
  if (poll(&fd, 1, timeout_ms) > 0 && (fd.revents & POLLIN) != 0) {
    if (wl_display_read_events(m_display) < 0) return false;
  } else {
    wl_display_cancel_read(m_display);
    // A timeout is no error and still dispatches; an error or hang-up on the socket ends the
    // connection.
    if ((fd.revents & (POLLERR | POLLHUP)) != 0) return false;
  }
  return wl_display_dispatch_pending(m_display) >= 0;
}

// Blocks until the compositor has handled every request sent so far and the replies are
// dispatched.
bool WaylandClient::Roundtrip() { return wl_display_roundtrip(m_display) >= 0; }

}  // namespace quarlo
