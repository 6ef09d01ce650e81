/*
 * Builds the Qt host on main's own arguments, then runs the entry through it.
 */
#include "shell/qt/QtApplicationHost.h"

int main(int argc, char** argv) {
  quarlo::QtApplicationHost host(argc, argv);
  return quarlo::ProgramEntry(argc, argv, host);
}
