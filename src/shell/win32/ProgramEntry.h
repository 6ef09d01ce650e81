// Quarlo.scr's entry: reads the command line, picks the mode, guards against a second instance
// and runs the mode; its result is the exit code.
#pragma once

#include <string>
#include <vector>

#include "ui/SaverMode.h"

namespace quarlo {

// args: the program's arguments after its name, as the C runtime splits the command line.
int ProgramEntry(const std::vector<std::string>& args);

}  // namespace quarlo
