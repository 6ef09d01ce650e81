// quarlo as an XScreenSaver display mode.
#include <cstdio>
#include <string>

#include "shell/xscreensaver/HackOptions.h"
#include "shell/xscreensaver/HackRun.h"

// Exit status 2 when the options cannot be parsed, before any signal handler is installed or the
// hack runs.
int main(int argc, char** argv) {
  std::string error;
  const auto options = quarlo::ParseHackOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "quarlo: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(quarlo::HackUsage(), stdout);
    return 0;
  }
  // Stop signals are installed only once the options are good and no help was asked for.
  quarlo::InstallStopSignals();
  return quarlo::RunHack(*options);
}
