// A stand-in for the system's PASSWORD.CPL in the whole-program tests: answers at once, as built
// (QUARLO_STAND_IN_CONFIRMS), and logs each call to the file that QUARLO_TEST_COMPONENT_LOG names.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
  if (const char* log = std::getenv("QUARLO_TEST_COMPONENT_LOG")) {
    if (std::FILE* file = std::fopen(log, "ab")) {
      std::fprintf(file, "VerifyScreenSavePwd owner=%s\n", ::IsWindow(window) ? "window" : "none");
      std::fclose(file);
    }
  }
  return QUARLO_STAND_IN_CONFIRMS ? TRUE : FALSE;
}
