/*
 * Keeps an xkbcommon keymap and state for the X server's core keyboard and turns key presses into
 * lock messages. Open sets up the XKB extension and records its base event code and device. It
 * loads the keymap once through Reload and asks the server for new-keyboard, map and state
 * notifications. HandleEvent consumes those events, updating the modifier state in place or
 * reloading the whole keymap, so KeyMessage reads the layout and modifiers the server last
 * reported.
 */
#include "shell/x11/GuardKeyboard.h"

// The keyboard extension's header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace quarlo {
namespace {

// The keyboard extension's events share one event code; the kind is in the second byte.
struct XkbAnyEvent {
  std::uint8_t response_type;
  // Read only after response_type has matched the extension's base event code.
  std::uint8_t xkb_type;
};

}  // namespace

std::unique_ptr<GuardKeyboard> GuardKeyboard::Open(xcb_connection_t* connection) {
  std::unique_ptr<GuardKeyboard> keyboard(new GuardKeyboard());
  keyboard->m_connection = connection;
  if (xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                  XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                  &keyboard->m_first_event, nullptr) == 0) {
    // The extension is missing or too old; the unique_ptr frees the half-built keyboard.
    return nullptr;
  }
  // A negative device id is caught below, together with a missing context and a failed first load.
  keyboard->m_device = xkb_x11_get_core_keyboard_device_id(connection);
  keyboard->m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (keyboard->m_device < 0 || keyboard->m_context == nullptr || !keyboard->Reload()) {
    return nullptr;
  }
  // New-keyboard and map notifications lead to Reload; state notifications carry the modifier and
  // group masks.
  constexpr std::uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                    XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  constexpr std::uint16_t kMapParts =
      XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
      XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
      XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  // The same masks given as both affect and details select every listed event kind and map part.
  xcb_xkb_select_events(connection, static_cast<xcb_xkb_device_spec_t>(keyboard->m_device), kEvents,
                        0, kEvents, kMapParts, kMapParts, nullptr);
  return keyboard;
}

GuardKeyboard::~GuardKeyboard() {
  xkb_state_unref(m_state);
  xkb_keymap_unref(m_keymap);
  xkb_context_unref(m_context);
}

bool GuardKeyboard::Reload() {
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(m_context, m_connection, m_device,
                                                      XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) return false;
  xkb_state* state = xkb_x11_state_new_from_device(keymap, m_connection, m_device);
  if (state == nullptr) {
    xkb_keymap_unref(keymap);
    return false;
  }
  // The old keymap and state are released only after both new ones exist, so a failed reload
  // leaves the previous pair in use.
  xkb_state_unref(m_state);
  xkb_keymap_unref(m_keymap);
  m_keymap = keymap;
  m_state = state;
  return true;
}

bool GuardKeyboard::HandleEvent(const xcb_generic_event_t& event) {
  // The top bit marks events sent by another client; masking it off lets those be recognized as
  // well.
  if ((event.response_type & 0x7FU) != m_first_event) return false;
  const auto& any = reinterpret_cast<const XkbAnyEvent&>(event);
  if (any.xkb_type == XCB_XKB_STATE_NOTIFY) {
    const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
    // Only the modifier and group masks change here; the keymap stays as it is.
    xkb_state_update_mask(m_state, state.baseMods, state.latchedMods, state.lockedMods,
                          static_cast<xkb_layout_index_t>(state.baseGroup),
                          static_cast<xkb_layout_index_t>(state.latchedGroup), state.lockedGroup);
  } else {
    Reload();  // a new keyboard or keymap; the old state still serves if this fails
  }
  return true;
}

LockMessage GuardKeyboard::KeyMessage(xcb_keycode_t keycode) const {
  LockMessage message;
  message.kind = LockMessageKind::kKey;
  // A key that yields several symbols in this state gives NoSymbol here, while the text below is
  // still filled in.
  message.keysym = xkb_state_key_get_one_sym(m_state, keycode);
  // The text is written null-terminated and cut to the buffer's size; a key that types nothing
  // leaves it empty.
  xkb_state_key_get_utf8(m_state, keycode, message.text.data(), message.text.size());
  const auto active = [&](const char* name) {
    return xkb_state_mod_name_is_active(m_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  // Effective modifiers combine base, latched and locked ones; only Shift, Control and Alt are
  // passed on.
  if (active(XKB_MOD_NAME_SHIFT)) message.modifiers |= kLockShift;
  if (active(XKB_MOD_NAME_CTRL)) message.modifiers |= kLockControl;
  if (active(XKB_MOD_NAME_ALT)) message.modifiers |= kLockAlt;
  return message;
}

}  // namespace quarlo
