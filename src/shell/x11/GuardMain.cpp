// The lock program: started by `quarlo /s` with quarlo's own file open as its one argument.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "shell/x11/Guard.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const long fd = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
  struct stat program {};
  if (fd < 3 || *end != '\0' || fstat(static_cast<int>(fd), &program) != 0 ||
      !S_ISREG(program.st_mode)) {
    std::fprintf(stderr, "quarlo-lock: started by quarlo /s only\n");
    return quarlo::kExitGuardRefused;
  }
  return quarlo::RunGuard(static_cast<int>(fd));
}
