/*
 * Runs a modal password prompt over the running juggle. Ask routes keys to Key, which edits a
 * fixed-size buffer and sets flags. Ask then waits on the saver's dispatch loop until a key,
 * Return or Escape arrives, and ends after kPatience without a key. On Return the frame turns
 * grey, the check runs and the buffer is wiped whatever the answer. Draw paints a framed box with
 * one square per typed byte into the scene's frame bitmap and shows only that box; Erase paints it
 * black.
 */
#include "shell/wayland/PasswordPrompt.h"

#include <string.h>  // explicit_bzero
#include <sys/mman.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

#include "shell/wayland/WaylandSaver.h"

namespace quarlo {
namespace {

constexpr TColor kTypingColor = clWhite;
constexpr TColor kCheckingColor = 0x808080;
constexpr TColor kWrongColor = 0x0000FF;  // red: red + green * 256 + blue * 65536

}  // namespace

PasswordPrompt::PasswordPrompt(WaylandSaver& saver) : m_saver(saver) {
  // Without the privilege to lock it the buffer is still wiped after every use.
  (void)mlock(m_secret.data(), m_secret.size());
}

PasswordPrompt::~PasswordPrompt() {
  Wipe();
  (void)munlock(m_secret.data(), m_secret.size());
}

bool PasswordPrompt::Ask(CheckScreenSavePwdFunction check) {
  using Clock = std::chrono::steady_clock;
  // Keys reach Key only while Ask runs; RouteKeys({}) below takes them back.
  m_saver.RouteKeys([this](const std::string& text, std::uint32_t keysym) { Key(text, keysym); });
  m_state = State::Typing;
  m_cancel = false;
  bool accepted = false;
  Clock::time_point last_key = Clock::now();
  Draw();
  // The patience is counted from the last key or the last wrong answer.
  while (!m_cancel && Clock::now() - last_key < kPatience) {
    // Cleared each round, so only a key in this wait restarts the clock.
    m_typed = false;
    // The juggle goes on behind the prompt, which is drawn again over each step.
    if (!m_saver.DispatchAndJuggle(
            std::chrono::milliseconds(500), [this] { return m_typed || m_submit || m_cancel; },
            [this] { Draw(); })) {
      // A failed dispatch ends the prompt with false.
      break;
    }
    if (m_typed) last_key = Clock::now();
    if (!m_submit) continue;
    m_submit = false;
    m_state = State::Checking;
    Draw();
    (void)m_saver.DispatchOnly(
        std::chrono::milliseconds(0));  // the grey frame shows while PAM runs
    // The check gets the buffer and its length.
    accepted = check(m_secret.data(), m_length);
    // Wiped right after the check, whether the password was right or wrong.
    Wipe();
    if (accepted) break;
    m_state = State::Wrong;
    Draw();
    // A wrong answer restarts the patience.
    last_key = Clock::now();
  }
  // Every way out, Escape and timeout included, wipes the buffer.
  Wipe();
  m_saver.RouteKeys({});
  Erase();
  return accepted;
}

void PasswordPrompt::Key(const std::string& text, std::uint32_t keysym) {
  // Any key, even one that is ignored, counts as typed and keeps the prompt up.
  m_typed = true;
  switch (keysym) {
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
      m_submit = true;
      return;
    case XKB_KEY_Escape:
      m_cancel = true;
      return;
    case XKB_KEY_BackSpace:
      // Removes one byte, so a multi-byte character takes several presses.
      if (m_length > 0) m_secret[--m_length] = '\0';
      break;
    default:
      // Control characters are no part of a password.
      if (text.empty() || static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7F) return;
      // Text that does not fit whole is dropped: at 255 bytes typed, a two-byte character is
      // refused.
      if (m_length + text.size() > m_secret.size()) return;
      std::copy(text.begin(), text.end(), m_secret.begin() + static_cast<std::ptrdiff_t>(m_length));
      m_length += text.size();
      break;
  }
  // Typing after a wrong answer turns the frame back to white.
  if (m_state == State::Wrong) m_state = State::Typing;
  Draw();
}

TRect PasswordPrompt::Box() const {
  const TBitmap& bitmap = m_saver.TheScene().FrameBitmap;
  // On a 1920x1080 frame: height max(24, 90) = 90, width min(1912, max(160, 1152)) = 1152, so the
  // box is at left 384 and top 495.
  const std::int32_t height = std::max(24, bitmap.Height() / 12);
  const std::int32_t width = std::min(bitmap.Width() - 8, std::max(160, bitmap.Width() * 3 / 5));
  const std::int32_t left = (bitmap.Width() - width) / 2;
  const std::int32_t top = (bitmap.Height() - height) / 2;
  return {left, top, left + width, top + height};
}

void PasswordPrompt::Draw() {
  TBitmap& bitmap = m_saver.TheScene().FrameBitmap;
  TCanvas& canvas = bitmap.Canvas();
  // The juggle's brush is kept and put back below, so its drawing is unchanged.
  const TBrush juggle_brush = canvas.Brush;
  const TRect box = Box();
  // For the 90-pixel box: max(2, 5) = 5.
  const std::int32_t border = std::max(2, box.Height() / 16);
  const TColor frame = m_state == State::Wrong      ? kWrongColor
                       : m_state == State::Checking ? kCheckingColor
                                                    : kTypingColor;
  canvas.Brush.Color = frame;
  canvas.FillRect(box);
  canvas.Brush.Color = clBlack;
  canvas.FillRect({box.Left + border, box.Top + border, box.Right - border, box.Bottom - border});
  // One square per character typed (bytes of multi-byte characters count as one each), as many
  // as fit.
  const std::int32_t side = box.Height() / 3;
  const std::int32_t step = side + side / 2;
  // For the 1152x90 box: side 30 and step 45, so (1152 - 60) / 45 = 24 squares at most.
  const std::int32_t room = (box.Width() - 2 * side) / step;
  const auto shown = static_cast<std::int32_t>(
      std::min<std::size_t>(m_length, static_cast<std::size_t>(std::max(room, 0))));
  canvas.Brush.Color = frame;
  for (std::int32_t i = 0; i < shown; ++i) {
    const std::int32_t left = box.Left + side + i * step;
    const std::int32_t top = box.Top + side;
    canvas.FillRect({left, top, left + side, top + side});
  }
  canvas.Brush = juggle_brush;
  (void)canvas.TakeChangedRect();
  m_saver.ShowFrame(box);
}

void PasswordPrompt::Erase() {
  TCanvas& canvas = m_saver.TheScene().FrameBitmap.Canvas();
  const TBrush juggle_brush = canvas.Brush;
  const TRect box = Box();
  canvas.Brush.Color = clBlack;
  canvas.FillRect(box);
  canvas.Brush = juggle_brush;
  (void)canvas.TakeChangedRect();
  m_saver.ShowFrame(box);
}

void PasswordPrompt::Wipe() {
  // The whole array is cleared, not just the typed length, and explicit_bzero is not removed as a
  // dead store.
  explicit_bzero(m_secret.data(), m_secret.size());
  m_length = 0;
}

}  // namespace quarlo
