// The locked screen's keyboard: what a key press types and which key it is, from the X server's
// keymap and modifier state through xkbcommon, so that keys can be passed on as text.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

#include "platform/posix/LockChannel.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace quarlo {

class GuardKeyboard {
 public:
  // nullptr when the server has no keyboard extension: keys then go on as bare keycodes.
  static std::unique_ptr<GuardKeyboard> Open(xcb_connection_t* connection);
  ~GuardKeyboard();
  GuardKeyboard(const GuardKeyboard&) = delete;
  GuardKeyboard& operator=(const GuardKeyboard&) = delete;

  // True when the event was the keyboard extension's own (state or keymap changed) and is used up.
  bool HandleEvent(const xcb_generic_event_t& event);
  // The key message for a pressed keycode: its keysym, modifiers and text.
  [[nodiscard]] LockMessage KeyMessage(xcb_keycode_t keycode) const;

 private:
  GuardKeyboard() = default;
  bool Reload();

  xcb_connection_t* m_connection = nullptr;
  std::int32_t m_device = -1;
  std::uint8_t m_first_event = 0;
  xkb_context* m_context = nullptr;
  xkb_keymap* m_keymap = nullptr;
  xkb_state* m_state = nullptr;
};

}  // namespace quarlo
