/*
 * Keeps a second XCB connection next to the drawing one. It finds the root window of the screen
 * $DISPLAY names, can make and map a top-level window that other connections may use at once, and
 * reads that window's key, close and destroy events. QuitRequested drains the queue without
 * blocking and latches the quit, so the frame loop can call it every step. Only the window
 * CreateWindow makes selects events here, so without it only a broken connection ends the run.
 */
#include "shell/xscreensaver/HackDisplay.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/x11/XcbOwned.h"

namespace quarlo {
namespace {

template <typename T>
using Owned = XcbOwned<T>;

constexpr std::uint32_t kKeysymQ = 0x0071;
constexpr std::uint32_t kKeysymShiftQ = 0x0051;
constexpr std::uint32_t kKeysymEscape = 0xFF1B;

std::uint32_t InternAtom(xcb_connection_t* c, std::string_view name) {
  // only_if_exists is 0, so the server makes the atom when it is missing; a failed request gives a
  // null reply and 0.
  const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : 0;
}

void SetStringProperty(xcb_connection_t* c, std::uint32_t window, std::uint32_t property,
                       std::string_view value) {
  // Format 8 with a byte count, so the value may hold NULs, as WM_CLASS does.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(value.size()), value.data());
}

// The unshifted keysym of a key: enough to tell q and Esc from the rest.
std::uint32_t KeysymOf(xcb_connection_t* c, xcb_keycode_t keycode) {
  // One round trip per key press, for this one keycode only; 0 when the reply fails or lists no
  // keysym.
  const Owned<xcb_get_keyboard_mapping_reply_t> mapping(
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, keycode, 1), nullptr));
  if (!mapping || xcb_get_keyboard_mapping_keysyms_length(mapping.get()) < 1) return 0;
  return xcb_get_keyboard_mapping_keysyms(mapping.get())[0];
}

}  // namespace

void HackDisplay::Disconnect::operator()(xcb_connection_t* connection) const {
  xcb_disconnect(connection);
}

HackDisplay::HackDisplay() {
  int screen_number = 0;
  // A null display name means $DISPLAY; screen_number comes back as the screen it names, e.g. 1
  // for ":0.1".
  m_connection.reset(xcb_connect(nullptr, &screen_number));
  if (!Connected()) return;
  auto screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
  // When the server lists fewer screens, rem reaches 0, m_root stays 0 and CreateWindow then
  // returns 0.
  for (int i = 0; i < screen_number && screen.rem > 0; ++i) xcb_screen_next(&screen);
  if (screen.rem > 0) m_root = screen.data->root;
}

HackDisplay::~HackDisplay() = default;

bool HackDisplay::Connected() const {
  return m_connection && xcb_connection_has_error(m_connection.get()) == 0;
}

std::uint32_t HackDisplay::RootWindow() const { return m_root; }

std::uint32_t HackDisplay::CreateWindow(std::uint16_t width, std::uint16_t height) {
  if (!Connected() || m_root == 0) return 0;
  xcb_connection_t* c = m_connection.get();
  m_window = xcb_generate_id(c);
  // Values follow the order of their mask bits: back pixel first, then the event mask; structure
  // notify is what brings DestroyNotify.
  const std::uint32_t values[] = {0, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  SetStringProperty(c, m_window, XCB_ATOM_WM_NAME, "Quarlo");
  // WM_CLASS: instance and class, each ending in a NUL.
  SetStringProperty(c, m_window, XCB_ATOM_WM_CLASS, std::string_view("quarlo\0Quarlo\0", 14));
  m_wm_protocols = InternAtom(c, "WM_PROTOCOLS");
  m_wm_delete_window = InternAtom(c, "WM_DELETE_WINDOW");
  // With WM_DELETE_WINDOW listed in WM_PROTOCOLS, the window manager's close arrives as the
  // ClientMessage that QuitRequested checks.
  if (m_wm_protocols != 0 && m_wm_delete_window != 0) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, m_wm_protocols, XCB_ATOM_ATOM, 32, 1,
                        &m_wm_delete_window);
  }
  xcb_map_window(c, m_window);
  // A round trip: the window exists for every other connection once this returns.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return m_window;
}

bool HackDisplay::QuitRequested() {
  if (!Connected()) return true;
  xcb_connection_t* c = m_connection.get();
  while (const Owned<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
    // Clears the top bit, which the server sets on events sent by another client.
    const auto type = event->response_type & 0x7F;
    if (type == XCB_KEY_PRESS) {
      const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
      const std::uint32_t keysym = KeysymOf(c, key->detail);
      if (keysym == kKeysymQ || keysym == kKeysymShiftQ || keysym == kKeysymEscape) m_quit = true;
    } else if (type == XCB_CLIENT_MESSAGE) {
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
      if (message->type == m_wm_protocols && message->data.data32[0] == m_wm_delete_window) {
        m_quit = true;
      }
    } else if (type == XCB_DESTROY_NOTIFY) {
      m_quit = true;
    }
  }
  // m_quit is never reset, so once it is set every later call returns true.
  return m_quit || !Connected();
}

}  // namespace quarlo
