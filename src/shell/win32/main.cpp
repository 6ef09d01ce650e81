// Quarlo.scr: the screen saver's Windows program.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/win32/ProgramEntry.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  // The arguments as the C runtime splits the command line, without the program's name.
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  return quarlo::ProgramEntry(args);
}
