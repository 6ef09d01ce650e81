// The full-screen run in the test's own process: a thread timer looks at its windows from inside
// the run's message loop, then asks it to close.
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, which it needs.
#include <imm.h>

#include <functional>

#include "juggle/Scene.h"
#include "ui/win32/SaverWindow.h"

namespace quarlo {
namespace {

constexpr UINT kLookAfterMs = 300;

// What the timer runs, once, on the run's own thread.
std::function<void()> g_look;

void CALLBACK LookOnce(HWND /*window*/, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
  ::KillTimer(nullptr, timer);
  if (g_look) g_look();
}

// An input method must not take the saver's keys: its windows have no input context.
TEST(Win32SaverWindow, HasNoInputContext) {
  HWND saver = nullptr;
  bool had_context = true;
  g_look = [&] {
    saver = ::FindWindowA(kSaverWindowClass, nullptr);
    if (saver == nullptr) return;
    had_context = ::ImmGetContext(saver) != nullptr;
    // No password flag in the test prefix: a close request ends the run at once.
    ::PostMessageA(saver, WM_CLOSE, 0, 0);
  };
  ASSERT_NE(::SetTimer(nullptr, 0, kLookAfterMs, LookOnce), 0U);
  Scene scene;
  EXPECT_EQ(RunSaverWindow(scene, smRun), 0);
  g_look = nullptr;
  ASSERT_NE(saver, nullptr) << "no saver window";
  EXPECT_FALSE(had_context);
}

}  // namespace
}  // namespace quarlo
