// The command line of quarlo-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarlo {

struct RenderOptions {
  std::int32_t screen_width = 1024;
  std::int32_t screen_height = 768;
  std::int32_t cubes = 6;
  bool wireframe = false;
  bool preview = false;
  std::optional<std::uint64_t> seed;
  std::int64_t frames = 0;
  bool scene = false;
  bool trace = false;
  std::string png;
  bool help = false;
};

struct ParseResult {
  RenderOptions options;
  std::string error;  // one line naming the argument; empty when the line is good
};

[[nodiscard]] ParseResult ParseRenderOptions(const std::vector<std::string>& args);
[[nodiscard]] const char* RenderUsage();

}  // namespace quarlo
