// The program's entry: reads the command line, picks the mode, guards against a second instance
// and runs the mode; its result is the exit code.
#pragma once

#include <string>

#include "ui/SaverMode.h"

namespace quarlo {

// ASCII a..z to A..Z; every other byte unchanged.
[[nodiscard]] std::string UpperCase(std::string text);
// The mode for an upper-cased first argument.
[[nodiscard]] TSaverMode DecideSaverMode(const std::string& mode_param);

int ProgramEntry(int argc, char** argv);

}  // namespace quarlo
