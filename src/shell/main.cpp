/*
 * Hands the command line to the entry, whose result is the exit code.
 */
#include "shell/ProgramEntry.h"

int main(int argc, char** argv) { return quarlo::ProgramEntry(argc, argv); }
