// The Windows build in whole-program tests: its programs run under Wine's 64-bit loader in the
// tests' own prefix.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quarlo::e2e {

// Where the windows64 build put Quarlo.scr and quarlo-render.exe.
[[nodiscard]] std::filesystem::path WindowsBinDir();
// The tests' Wine prefix (made by the wine_prefix test before any test that needs it).
[[nodiscard]] std::filesystem::path WinePrefix();
// The command line that runs a program under Wine.
[[nodiscard]] std::vector<std::string> WineCommand(const std::filesystem::path& program,
                                                   const std::vector<std::string>& args = {});
// Wine's environment for a test: the prefix, no debug output, no Mono or Gecko prompts.
[[nodiscard]] std::map<std::string, std::string> WineEnv(
    std::map<std::string, std::string> more = {});

}  // namespace quarlo::e2e
