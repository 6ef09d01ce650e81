/*
 * Compiles the compositor's keymap text with xkbcommon and keeps one xkb state, which modifier
 * events update and key lookups read; until a keymap loads, lookups give empty text and no symbol.
 */
#include "platform/wayland/KeyboardMap.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <array>

namespace quarlo {
namespace {

// Wayland's key codes are evdev's; xkb's are 8 higher.
constexpr std::uint32_t kEvdevOffset = 8;

}  // namespace

KeyboardMap::KeyboardMap() : m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

KeyboardMap::~KeyboardMap() {
  xkb_state_unref(m_state);
  xkb_keymap_unref(m_keymap);
  xkb_context_unref(m_context);
}

bool KeyboardMap::Load(int fd, std::uint32_t size) {
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The descriptor is closed on every path, a failed map included; the mapping stays readable
  // after the close.
  close(fd);
  if (text == MAP_FAILED || m_context == nullptr) return false;
  xkb_keymap* keymap =
      xkb_keymap_new_from_string(m_context, static_cast<const char*>(text),
                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap == nullptr) return false;
  // The old map is replaced only once the new one has compiled; a failed compile keeps the old one
  // in use.
  xkb_state_unref(m_state);
  xkb_keymap_unref(m_keymap);
  m_keymap = keymap;
  m_state = xkb_state_new(keymap);
  return m_state != nullptr;
}

void KeyboardMap::Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                            std::uint32_t group) {
  // The group goes in as the locked layout; depressed and latched layouts are passed as zero.
  if (m_state != nullptr) xkb_state_update_mask(m_state, depressed, latched, locked, 0, 0, group);
}

std::string KeyboardMap::Text(std::uint32_t key) const {
  if (m_state == nullptr) return {};
  std::array<char, 64> text{};
  const int length = xkb_state_key_get_utf8(m_state, key + kEvdevOffset, text.data(), text.size());
  if (length <= 0) return {};
  return {text.data(), static_cast<std::size_t>(length)};
}

std::uint32_t KeyboardMap::Symbol(std::uint32_t key) const {
  if (m_state == nullptr) return XKB_KEY_NoSymbol;
  // When a key yields several symbols, xkb answers NoSymbol here.
  return xkb_state_key_get_one_sym(m_state, key + kEvdevOffset);
}

}  // namespace quarlo
