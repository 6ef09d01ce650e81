// The password prompt of a Wayland lock, drawn by the saver itself on the juggling output: a box
// in the middle of the image with one square per typed character. No dialog window can go over a
// lock surface, so this stands in for the component's dialog; the component only checks.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PasswordCheckEntry.h"
#include "raster/Canvas.h"

namespace quarlo {

class WaylandSaver;

class PasswordPrompt {
 public:
  static constexpr std::size_t kMaxLength = 256;
  // Without a key for this long the prompt goes and the juggle resumes.
  static constexpr std::chrono::seconds kPatience{30};

  // Locks the secret's buffer in memory, so that it is never written to swap.
  explicit PasswordPrompt(WaylandSaver& saver);
  ~PasswordPrompt();
  PasswordPrompt(const PasswordPrompt&) = delete;
  PasswordPrompt& operator=(const PasswordPrompt&) = delete;

  // Until Return brings the right password (true), or Escape, kPatience without a key or a lost
  // connection (false). A wrong password empties the prompt and turns its frame red; it stays.
  bool Ask(CheckScreenSavePwdFunction check);

 private:
  enum class State : std::uint8_t { Typing, Checking, Wrong };
  void Key(const std::string& text, std::uint32_t keysym);
  void Draw();
  void Erase();
  void Wipe();
  [[nodiscard]] TRect Box() const;

  WaylandSaver& m_saver;
  // The only place the typed password lives; wiped after every check and when the prompt goes.
  std::array<char, kMaxLength> m_secret{};
  std::size_t m_length = 0;
  State m_state = State::Typing;
  bool m_submit = false;
  bool m_cancel = false;
  bool m_typed = false;  // a key since the last wait
};

}  // namespace quarlo
