// Preloaded into the saver by the lock tests: a crash inside the frame step. The cubes' rotation
// asks the maths library for sines; the 300th such call crashes the process, once: only while the
// file named by QUARLO_TEST_FRAME_FAULT is there, which the crash removes first.
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

int g_calls = 0;

void MaybeCrash() {
  if (++g_calls != 300) return;
  const char* file = std::getenv("QUARLO_TEST_FRAME_FAULT");
  if (file != nullptr && unlink(file) == 0) std::raise(SIGSEGV);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

double sin(double x) {
  static const auto next = Next<double (*)(double)>("sin");
  MaybeCrash();
  return next(x);
}

void sincos(double x, double* s, double* c) {
  static const auto next = Next<void (*)(double, double*, double*)>("sincos");
  MaybeCrash();
  next(x, s, c);
}

}  // extern "C"
