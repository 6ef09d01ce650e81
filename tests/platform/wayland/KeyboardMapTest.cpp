// The keymap as a compositor sends it (a file descriptor of keymap text): which text and symbol
// a key gives with the modifiers that are down.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/wayland/KeyboardMap.h"

namespace quarlo {
namespace {

// Evdev key codes, as Wayland sends them.
constexpr std::uint32_t kKeyEsc = 1;
constexpr std::uint32_t kKeyBackspace = 14;
constexpr std::uint32_t kKeyEnter = 28;
constexpr std::uint32_t kKeyA = 30;
constexpr std::uint32_t kKeyLeftShift = 42;
constexpr std::uint32_t kKeySpace = 57;
constexpr std::uint32_t kKeyLeft = 105;

// A US keymap's text in a memfd, as wl_keyboard.keymap hands it over; size through size.
int KeymapFd(std::uint32_t& size, std::uint32_t& shift_mask) {
  // Compiles a keymap from the evdev, pc105 and us rule names using the system's xkb data, then
  // writes it out as text.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return -1;
  }
  // Shift's mask bit comes from this keymap's own modifier index rather than from an assumed
  // position.
  shift_mask = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  // The size counts the terminating NUL, so Load gets the text with its terminator.
  size = static_cast<std::uint32_t>(std::strlen(text) + 1);
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  // A failed or short write counts as failure: the descriptor is closed and -1 returned, which
  // makes the test skip.
  const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
  std::free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  if (!written && fd >= 0) close(fd);
  return written ? fd : -1;
}

struct KeyCase {
  const char* name;
  std::uint32_t key;
  bool shift;
  std::string text;
  std::uint32_t symbol;
};

class KeyboardMapTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyboardMapTest, GivesTheKeysTextAndSymbol) {
  std::uint32_t size = 0;
  std::uint32_t shift_mask = 0;
  const int fd = KeymapFd(size, shift_mask);
  if (fd < 0) GTEST_SKIP() << "no xkb data for a US keymap";
  KeyboardMap keys;
  ASSERT_TRUE(keys.Load(fd, size));
  // Only the first modifier mask is set, and only with Shift, when the case asks for it; the other
  // three values stay zero.
  keys.Modifiers(GetParam().shift ? shift_mask : 0, 0, 0, 0);
  EXPECT_EQ(keys.Text(GetParam().key), GetParam().text);
  EXPECT_EQ(keys.Symbol(GetParam().key), GetParam().symbol);
}

// Keys without text give an empty string but still a symbol; Return, Escape and Backspace give
// their control characters.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardMapTest,
    ::testing::Values(KeyCase{"Letter", kKeyA, false, "a", XKB_KEY_a},
                      KeyCase{"ShiftedLetter", kKeyA, true, "A", XKB_KEY_A},
                      KeyCase{"Space", kKeySpace, false, " ", XKB_KEY_space},
                      KeyCase{"ShiftAlone", kKeyLeftShift, false, "", XKB_KEY_Shift_L},
                      KeyCase{"Arrow", kKeyLeft, false, "", XKB_KEY_Left},
                      KeyCase{"Return", kKeyEnter, false, "\r", XKB_KEY_Return},
                      KeyCase{"Escape", kKeyEsc, false, "\x1b", XKB_KEY_Escape},
                      KeyCase{"Backspace", kKeyBackspace, false, "\b", XKB_KEY_BackSpace}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(KeyboardMapLoadTest, AKeymapThatIsNoKeymapIsRefusedAndGivesNothing) {
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  const char junk[] = "not a keymap";
  ASSERT_EQ(write(fd, junk, sizeof junk), static_cast<ssize_t>(sizeof junk));
  KeyboardMap keys;
  // Text that does not compile is refused, and the map then gives empty text and NoSymbol for any
  // key.
  EXPECT_FALSE(keys.Load(fd, sizeof junk));
  EXPECT_EQ(keys.Text(kKeyA), "");
  EXPECT_EQ(keys.Symbol(kKeyA), static_cast<std::uint32_t>(XKB_KEY_NoSymbol));
}

}  // namespace
}  // namespace quarlo
