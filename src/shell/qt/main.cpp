#include "shell/qt/ProgramEntry.h"

int main(int argc, char** argv) { return quarlo::ProgramEntry(argc, argv); }
