/*
 * Builds the tests' Wine commands and environment from build-time paths: WineCommand puts the Wine
 * loader before a program, and WineEnv supplies the prefix and quiet settings.
 */
#include "WineHarness.h"

namespace quarlo::e2e {

std::filesystem::path WindowsBinDir() { return QUARLO_E2E_WINDOWS_BIN_DIR; }
std::filesystem::path WinePrefix() { return QUARLO_E2E_WINEPREFIX; }

std::vector<std::string> WineCommand(const std::filesystem::path& program,
                                     const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QUARLO_E2E_WINE_LOADER, program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// emplace leaves keys already in more alone, so a caller's own WINEPREFIX or WINEDEBUG wins over
// these defaults.
std::map<std::string, std::string> WineEnv(std::map<std::string, std::string> more) {
  more.emplace("WINEPREFIX", WinePrefix().string());
  more.emplace("WINEDEBUG", "-all");
  more.emplace("WINEDLLOVERRIDES", "mscoree,mshtml=");
  more.emplace("WINESERVER", QUARLO_E2E_WINESERVER);
  return more;
}

}  // namespace quarlo::e2e
