// Quarlo.scr: the screen saver's Windows program.
#include <windows.h>

#include "shell/win32/Win32ApplicationHost.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  // The arguments as the C runtime splits the command line.
  quarlo::Win32ApplicationHost host(__argc > 1 ? __argv[1] : "");
  return quarlo::ProgramEntry(__argc, __argv, host);
}
