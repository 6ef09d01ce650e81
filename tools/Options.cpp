/*
 * Turns quarlo-render's argument list into RenderOptions, stopping at the first bad argument with
 * a one-line message in ParseResult.error. A flag that takes a value takes the next argument,
 * whatever it looks like. Numbers go through ParseNumber, which must consume the whole text, and
 * then through a range check. A flag given twice keeps its last value.
 */
#include "Options.h"

#include <charconv>

namespace quarlo {
namespace {

constexpr std::int32_t kMaxScreen = 16384;
constexpr std::int64_t kMaxFrames = 100'000'000;

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading '+' or spaces, and it fails on out-of-range text or, for unsigned
  // T, on "-1". The ptr check rejects trailing text, so "6" passes and "6px" stops at 'p' and
  // fails.
  return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseScreen(const std::string& text, std::int32_t& width, std::int32_t& height) {
  // The text splits at the first x or X, so "800x600" gives "800" and "600". With "800x600x2" the
  // height text is "600x2", which ParseNumber rejects.
  const auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) &&
         width >= 1 && height >= 1 && width <= kMaxScreen && height <= kMaxScreen;
}

}  // namespace

const char* RenderUsage() {
  return "usage: quarlo-render [--screen WxH] [--cubes N] [--wireframe] [--preview] [--seed S]\n"
         "                     [--frames F] [--scene] [--trace] [--png FILE]\n";
}

ParseResult ParseRenderOptions(const std::vector<std::string>& args) {
  ParseResult result;
  RenderOptions& o = result.options;
  // The result goes back with whatever options were already set, but callers are meant to check
  // error first.
  auto fail = [&](const std::string& message) {
    result.error = message;
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takes_value = arg == "--screen" || arg == "--cubes" || arg == "--seed" ||
                             arg == "--frames" || arg == "--png";
    // For example, a trailing "--cubes" fails here. "--png --trace" takes "--trace" as the file
    // name.
    if (takes_value && i + 1 >= args.size()) return fail(arg + " needs a value");
    // The ++i steps past the value so that the loop never reads it as a flag.
    const std::string value = takes_value ? args[++i] : std::string();
    if (arg == "--screen") {
      if (!ParseScreen(value, o.screen_width, o.screen_height)) {
        return fail("--screen: '" + value + "' is not WxH with sides from 1 to 16384");
      }
    } else if (arg == "--cubes") {
      if (!ParseNumber(value, o.cubes) || o.cubes < 1 || o.cubes > 1000) {
        return fail("--cubes: '" + value + "' is not a number from 1 to 1000");
      }
    } else if (arg == "--seed") {
      // The seed is parsed into a local, so o.seed stays empty unless the flag parses. "0" still
      // sets it.
      std::uint64_t seed = 0;
      if (!ParseNumber(value, seed)) return fail("--seed: '" + value + "' is not a number");
      o.seed = seed;
    } else if (arg == "--frames") {
      if (!ParseNumber(value, o.frames) || o.frames < 0 || o.frames > kMaxFrames) {
        return fail("--frames: '" + value + "' is not a number from 0 to 100000000");
      }
    } else if (arg == "--png") {
      if (value.empty()) return fail("--png needs a file name");
      o.png = value;
    } else if (arg == "--wireframe") {
      o.wireframe = true;
    } else if (arg == "--preview") {
      o.preview = true;
    } else if (arg == "--scene") {
      o.scene = true;
    } else if (arg == "--trace") {
      o.trace = true;
    } else if (arg == "--help" || arg == "-h") {
      // Help does not end the loop, so a later unknown argument still fails.
      o.help = true;
    } else {
      return fail("unknown argument '" + arg + "'");
    }
  }
  return result;
}

}  // namespace quarlo
