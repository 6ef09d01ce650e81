// The keyboard's keymap as the compositor sends it, through xkbcommon: which text and which
// symbol a key gives with the modifiers that are down.
#pragma once

#include <cstdint>
#include <string>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace quarlo {

class KeyboardMap {
 public:
  KeyboardMap();
  ~KeyboardMap();
  KeyboardMap(const KeyboardMap&) = delete;
  KeyboardMap& operator=(const KeyboardMap&) = delete;

  // The keymap text from a wl_keyboard.keymap file descriptor (closed here); false when unusable.
  bool Load(int fd, std::uint32_t size);
  void Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                 std::uint32_t group);
  // For a Wayland key code (evdev): the UTF-8 text it types (empty for none) and its symbol.
  [[nodiscard]] std::string Text(std::uint32_t key) const;
  [[nodiscard]] std::uint32_t Symbol(std::uint32_t key) const;

 private:
  xkb_context* m_context = nullptr;
  xkb_keymap* m_keymap = nullptr;
  xkb_state* m_state = nullptr;
};

}  // namespace quarlo
