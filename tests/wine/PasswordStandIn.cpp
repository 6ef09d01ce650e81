// A stand-in for the system's PASSWORD.CPL in the whole-program tests: answers as built
// (QUARLO_STAND_IN_CONFIRMS) and logs each call to the file that QUARLO_TEST_COMPONENT_LOG names.
// Built with QUARLO_STAND_IN_WAITS it stays in the call, handling messages as a dialog does, until
// the file QUARLO_TEST_COMPONENT_RELEASE names appears (it removes it again), and logs the cursor's
// display counter as it finds it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Log(const char* text) {
  if (const char* log = std::getenv("QUARLO_TEST_COMPONENT_LOG")) {
    if (std::FILE* file = std::fopen(log, "ab")) {
      std::fputs(text, file);
      std::fclose(file);
    }
  }
}

#if QUARLO_STAND_IN_WAITS
constexpr ULONGLONG kMostWaitMs = 60000;

// What a dialog's loop does: the owner's timer ticks and input go on being handled meanwhile.
void WaitForRelease() {
  const char* release = std::getenv("QUARLO_TEST_COMPONENT_RELEASE");
  if (release == nullptr) return;
  const ULONGLONG deadline = ::GetTickCount64() + kMostWaitMs;
  while (::GetFileAttributesA(release) == INVALID_FILE_ATTRIBUTES &&
         ::GetTickCount64() < deadline) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  ::DeleteFileA(release);
}
#endif

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
  char line[96];
#if QUARLO_STAND_IN_WAITS
  const int cursor = ::ShowCursor(TRUE) - 1;
  ::ShowCursor(FALSE);
  std::snprintf(line, sizeof line, "VerifyScreenSavePwd owner=%s cursor=%d\n",
                ::IsWindow(window) ? "window" : "none", cursor);
  Log(line);
  WaitForRelease();
#else
  std::snprintf(line, sizeof line, "VerifyScreenSavePwd owner=%s\n",
                ::IsWindow(window) ? "window" : "none");
  Log(line);
#endif
  return QUARLO_STAND_IN_CONFIRMS ? TRUE : FALSE;
}
