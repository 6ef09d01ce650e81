// The command line of the XScreenSaver display mode: where to draw (--root, --window-id, --window)
// and what (--count, --wireframe, --fps), in XScreenSaver's own option style.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarlo {

enum class HackTarget {
  OwnWindow,  // a window of its own (--window, and the default)
  Root,       // $XSCREENSAVER_WINDOW when set, else the root window (--root)
  WindowId,   // the window given by --window-id
};

struct HackOptions {
  HackTarget target = HackTarget::OwnWindow;
  std::uint32_t window_id = 0;
  std::optional<std::int32_t> count;  // unset: the settings file decides
  bool wireframe = false;             // false: the settings file decides
  bool fps = false;
  bool help = false;
};

// Parses argv[1..]; on a bad option returns nullopt with a one-line message naming it in error.
[[nodiscard]] std::optional<HackOptions> ParseHackOptions(int argc, const char* const* argv,
                                                          std::string& error);

// A window id as XScreenSaver writes them: decimal, or hexadecimal after 0x.
[[nodiscard]] std::optional<std::uint32_t> ParseWindowId(const std::string& text);

// The usage text for --help.
[[nodiscard]] const char* HackUsage();

}  // namespace quarlo
