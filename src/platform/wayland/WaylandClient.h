// The connection to a Wayland compositor: the globals a saver needs, the outputs as they come and
// go, and the seat's keyboard and pointer, with each event handed to whoever listens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_subcompositor;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct wl_keyboard;
struct wl_pointer;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct ext_session_lock_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace quarlo {

class KeyboardMap;
class WaylandClient;

// One output as the compositor describes it; scale is its buffer scale.
struct WaylandOutput {
  WaylandClient* client = nullptr;
  std::uint32_t name = 0;  // the registry's name for it
  wl_output* output = nullptr;
  zxdg_output_v1* xdg_output = nullptr;  // for its place in the layout
  // Its place in the layout, logical units (wl_output's own is 0, 0 on newer compositors).
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t scale = 1;
  bool done = false;  // its first description is complete
};

// What the seat reports; surface is the one the event happened on.
struct WaylandInputEvents {
  // The pointer at (x, y), surface-local logical coordinates; enter counts as a move.
  std::function<void(wl_surface* surface, double x, double y)> pointer_motion;
  // The pointer entered a surface; serial is for hiding the cursor.
  std::function<void(std::uint32_t serial)> pointer_enter;
  // A key went down (or repeats); text is what it types, empty for none; keysym is xkb's.
  std::function<void(const std::string& text, std::uint32_t keysym)> key;
};

class WaylandClient {
 public:
  // Connects to $WAYLAND_DISPLAY; Connected() says whether that worked.
  WaylandClient();
  ~WaylandClient();
  WaylandClient(const WaylandClient&) = delete;
  WaylandClient& operator=(const WaylandClient&) = delete;

  [[nodiscard]] bool Connected() const { return m_display != nullptr; }
  // Learns the globals and the outputs' first descriptions; false when the connection broke.
  bool Start();

  [[nodiscard]] wl_display* Display() const { return m_display; }
  [[nodiscard]] wl_compositor* Compositor() const { return m_compositor; }
  [[nodiscard]] wl_subcompositor* Subcompositor() const { return m_subcompositor; }
  [[nodiscard]] wl_shm* Shm() const { return m_shm; }
  [[nodiscard]] zwlr_layer_shell_v1* LayerShell() const { return m_layer_shell; }
  [[nodiscard]] ext_session_lock_manager_v1* SessionLockManager() const { return m_lock_manager; }
  [[nodiscard]] const std::vector<std::unique_ptr<WaylandOutput>>& Outputs() const {
    return m_outputs;
  }

  // Called when an output is complete for the first time, and when one goes (before it is freed).
  void OnOutputs(std::function<void(WaylandOutput&)> added,
                 std::function<void(WaylandOutput&)> removed);
  void OnInput(WaylandInputEvents events) { m_input = std::move(events); }
  // Hides the pointer's cursor on our surfaces (serial from the latest enter).
  void HideCursor(std::uint32_t serial);

  // Sends what is queued, waits up to timeout_ms for events and dispatches them; false when the
  // connection is gone.
  bool Dispatch(int timeout_ms);
  bool Roundtrip();

  // Registry and seat callbacks; public for the C listeners only.
  void Global(wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version);
  void GlobalRemove(std::uint32_t name);
  void SeatCapabilities(std::uint32_t capabilities);
  void OutputDone(WaylandOutput& output);
  // Asks for the output's place in the layout, once the manager is known.
  void WatchPlace(WaylandOutput& output);
  WaylandInputEvents& Input() { return m_input; }
  KeyboardMap& Keys() { return *m_keys; }

 private:
  wl_display* m_display = nullptr;
  wl_registry* m_registry = nullptr;
  wl_compositor* m_compositor = nullptr;
  wl_subcompositor* m_subcompositor = nullptr;
  wl_shm* m_shm = nullptr;
  wl_seat* m_seat = nullptr;
  wl_keyboard* m_keyboard = nullptr;
  wl_pointer* m_pointer = nullptr;
  zwlr_layer_shell_v1* m_layer_shell = nullptr;
  ext_session_lock_manager_v1* m_lock_manager = nullptr;
  zxdg_output_manager_v1* m_xdg_output_manager = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> m_outputs;
  std::function<void(WaylandOutput&)> m_output_added;
  std::function<void(WaylandOutput&)> m_output_removed;
  WaylandInputEvents m_input;
  std::unique_ptr<KeyboardMap> m_keys;
};

}  // namespace quarlo
