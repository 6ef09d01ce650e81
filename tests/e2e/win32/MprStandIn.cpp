// A stand-in for Windows' "MPR.DLL": PwdChangePasswordA appends its arguments to the file named by
// QUARLO_TEST_RECORD, so a test sees what the saver passed. Built without the entry point too
// (QUARLO_NO_ENTRY_POINT), as a library that lacks it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#ifndef QUARLO_NO_ENTRY_POINT
extern "C" __declspec(dllexport) DWORD WINAPI
    PwdChangePasswordA(LPCSTR provider, HWND window, DWORD reserved1, LPVOID reserved2) {
  const char* record = std::getenv("QUARLO_TEST_RECORD");
  if (record == nullptr) return ERROR_INVALID_PARAMETER;
  std::FILE* file = std::fopen(record, "ab");
  if (file == nullptr) return ERROR_ACCESS_DENIED;
  // A window handle carries 32 bits, also in a 64-bit program.
  std::fprintf(file, "%s,%lu,%lu,%llu\n", provider, HandleToULong(window), reserved1,
               static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(reserved2)));
  std::fclose(file);
  return ERROR_SUCCESS;
}
#else
extern "C" __declspec(dllexport) DWORD WINAPI QuarloSomethingElse() { return 0; }
#endif
