/*
 * Turns the display mode's argv into HackOptions in one pass, stopping at the first bad argument
 * with a message. Options take one dash or two, and an option with a value takes the next argument
 * whatever it looks like. Numbers must fill their whole text, so spaces, a plus sign or trailing
 * characters fail. The run also uses ParseWindowId on XSCREENSAVER_WINDOW.
 */
#include "shell/xscreensaver/HackOptions.h"

#include <charconv>
#include <string_view>

#include "juggle/Scene.h"

namespace quarlo {
namespace {

// XScreenSaver's programs take options with one dash or two.
std::string_view OptionName(std::string_view arg) {
  // An argument without a dash, or a bare "-" or "--", gives an empty name, which no branch
  // matches, so it is reported as unknown.
  if (arg.starts_with("--")) return arg.substr(2);
  if (arg.starts_with("-")) return arg.substr(1);
  return {};
}

template <typename T>
std::optional<T> ParseNumber(std::string_view text, int base) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  // Fails on empty text, on a value outside T's range (from_chars reports result_out_of_range) and
  // on any unread character: "12x" stops at x.
  if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> ParseWindowId(const std::string& text) {
  const std::string_view view = text;
  // E.g. "0x1a00004" reads 1a00004 in base 16, giving 27262980; a bare "0x" leaves empty text and
  // fails; a minus sign never parses into the unsigned type.
  if (view.starts_with("0x") || view.starts_with("0X")) {
    return ParseNumber<std::uint32_t>(view.substr(2), 16);
  }
  return ParseNumber<std::uint32_t>(view, 10);
}

std::optional<HackOptions> ParseHackOptions(int argc, const char* const* argv, std::string& error) {
  HackOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string_view name = OptionName(arg);
    // The value of an option that takes one, or nullptr when the command line ends.
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    // A window id wins over --root and --window in any order: XScreenSaver's settings program
    // previews a mode by appending --window-id to its "--root" command line.
    if (name == "root") {
      if (options.target != HackTarget::WindowId) options.target = HackTarget::Root;
    } else if (name == "window") {
      if (options.target != HackTarget::WindowId) options.target = HackTarget::OwnWindow;
    } else if (name == "window-id") {
      // value() moves i past the argument it takes, so the loop never reads it as an option; at
      // the end of argv it gives nullptr and the error below.
      const char* text = value();
      const auto id = text != nullptr ? ParseWindowId(text) : std::nullopt;
      // Zero is refused along with text that does not parse; a repeated --window-id keeps the last
      // one.
      if (!id || *id == 0) {
        error = arg + " wants a window id (decimal or 0x hexadecimal)";
        return std::nullopt;
      }
      options.target = HackTarget::WindowId;
      options.window_id = *id;
    } else if (name == "count") {
      const char* text = value();
      const auto count = text != nullptr ? ParseNumber<std::int32_t>(text, 10) : std::nullopt;
      // A repeated --count keeps the last valid one.
      if (!count || *count < kMinCubes || *count > kMaxCubes) {
        error = arg + " wants a number of cubes from 1 to 1000";
        return std::nullopt;
      }
      options.count = *count;
    } else if (name == "wireframe") {
      options.wireframe = true;
    } else if (name == "fps") {
      options.fps = true;
    } else if (name == "help" || name == "h") {
      // Only sets the flag: parsing goes on, so a later bad option still returns nullopt.
      options.help = true;
    } else {
      error = "unknown option '" + arg + "' (see --help)";
      return std::nullopt;
    }
  }
  return options;
}

const char* HackUsage() {
  return "usage: quarlo [--root | --window-id ID | --window] [--count N] [--wireframe] [--fps]\n"
         "  --root          draw into $XSCREENSAVER_WINDOW, or the root window\n"
         "  --window-id ID  draw into the window ID (decimal or 0x hexadecimal)\n"
         "  --window        open a window of its own (the default); q or Esc quits\n"
         "  --count N       juggle N cubes, 1..1000 (default: the settings file, else 6)\n"
         "  --wireframe     wire-frame cubes (default: the settings file)\n"
         "  --fps           print the frame rate on standard error every second\n";
}

}  // namespace quarlo
