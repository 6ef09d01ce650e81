// The XScreenSaver display mode's run: the juggle in a window that XScreenSaver (or the user)
// gives, sized to that window by the full-screen scene rules, until a signal or the window ends it.
#pragma once

#include "shell/xscreensaver/HackOptions.h"

namespace quarlo {

// Installs the SIGTERM and SIGINT handlers that end the frame loop.
void InstallStopSignals();
// Runs until stopped; returns the exit code (0 after a signal, q or Esc, or the window's end).
int RunHack(const HackOptions& options);

}  // namespace quarlo
