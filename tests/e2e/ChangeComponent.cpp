// A stand-in for "MPR.DLL" in a test component folder: PwdChangePasswordA appends its arguments
// to the file named by QUARLO_TEST_RECORD, so a test sees what the saver passed. Built without
// the entry point too (QUARLO_NO_ENTRY_POINT), as a library that lacks it.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/PasswordComponents.h"

#ifndef QUARLO_NO_ENTRY_POINT
extern "C" __attribute__((visibility("default"))) std::int32_t PwdChangePasswordA(
    const char* provider, std::uint64_t window, std::uint32_t reserved1, std::uint32_t reserved2) {
  const char* record = std::getenv("QUARLO_TEST_RECORD");
  if (record == nullptr) return 1;
  std::FILE* file = std::fopen(record, "a");
  if (file == nullptr) return 1;
  std::fprintf(file, "%s,%" PRIu64 ",%" PRIu32 ",%" PRIu32 "\n", provider, window, reserved1,
               reserved2);
  std::fclose(file);
  return 0;
}
#else
extern "C" __attribute__((visibility("default"))) int QuarloSomethingElse() { return 0; }
#endif
