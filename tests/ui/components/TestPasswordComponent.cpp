// A stand-in "PASSWORD.CPL" whose answer is fixed when it is built. When the environment names a
// log file in QUARLO_TEST_COMPONENT_LOG, every call appends the window id it was given, so that a
// test can see that a check has happened.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/PasswordComponents.h"

#if defined(QUARLO_TEST_COMPONENT_NOENTRY)

// A loadable module without the entry point.
extern "C" __attribute__((visibility("default"))) int QuarloNotAPasswordComponent() { return 0; }

#else

namespace {

void Log(std::uint64_t window) {
  const char* file = std::getenv("QUARLO_TEST_COMPONENT_LOG");
  if (file == nullptr) return;
  if (std::FILE* out = std::fopen(file, "a")) {
    std::fprintf(out, "%" PRIu64 "\n", window);
    std::fclose(out);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool VerifyScreenSavePwd(std::uint64_t window) {
  Log(window);
#if defined(QUARLO_TEST_COMPONENT_TRUE)
  return true;
#elif defined(QUARLO_TEST_COMPONENT_FALSE)
  return false;
#elif defined(QUARLO_TEST_COMPONENT_THROW)
  throw std::runtime_error("the test component fails on purpose");
#else
#error "say which answer the component gives"
#endif
}

#endif
