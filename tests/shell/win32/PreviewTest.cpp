// The preview on a window of the test's own: what it draws is read back from the window, and the
// host window's DPI context it draws in.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/StrToInt.h"
#include "platform/win32/WindowDpi.h"
#include "shell/win32/Preview.h"

namespace quarlo {
namespace {

constexpr int kWidth = 152;
constexpr int kHeight = 112;
constexpr UINT_PTR kTimer = 1;
// The preview draws a frame every 23 ms or so; these many ticks see many frames.
constexpr UINT kTickMs = 30;
constexpr int kTicks = 12;

// A top-level window of the test's own whose timer runs a step while the preview loops in it.
class HostWindow {
 public:
  using Step = std::function<void(HWND window, int tick)>;

  HostWindow(DWORD style, Step step) : m_step(std::move(step)) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &HostWindow::Procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"QuarloPreviewTestHost";
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&window_class);
    m_window = CreateWindowExW(0, window_class.lpszClassName, L"Preview host", WS_POPUP | style, 20,
                               20, kWidth, kHeight, nullptr, nullptr, window_class.hInstance, this);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(m_window, kTimer, kTickMs, nullptr);
  }
  ~HostWindow() {
    if (IsWindow(m_window)) DestroyWindow(m_window);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  [[nodiscard]] HWND Handle() const { return m_window; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    auto* host = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_TIMER && host != nullptr) {
      host->m_step(window, ++host->m_ticks);
      return 0;
    }
    return DefWindowProcW(window, message, w_param, l_param);
  }

  Step m_step;
  int m_ticks = 0;
  HWND m_window = nullptr;
};

// The window's client area as 0x00RRGGBB pixels, top row first.
std::vector<std::uint32_t> ReadBack(HWND window, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC window_dc = GetDC(window);
  HDC memory_dc = CreateCompatibleDC(window_dc);
  HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory_dc, bitmap);
  BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> result(pixels, pixels + width * height);
  SelectObject(memory_dc, old);
  DeleteObject(bitmap);
  DeleteDC(memory_dc);
  ReleaseDC(window, window_dc);
  for (auto& pixel : result) pixel &= 0x00FFFFFFu;
  return result;
}

TEST(PreviewTest, DrawsEveryFrameIntoTheWindowUntilItIsHidden) {
  Scene scene;
  std::vector<std::uint32_t> shown;
  std::vector<std::uint32_t> frame;
  HostWindow host(WS_VISIBLE, [&](HWND window, int tick) {
    if (tick != kTicks) return;
    // Called among the preview's messages, right after a frame was copied into the window.
    shown = ReadBack(window, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        frame.push_back(scene.FrameBitmap.Scanline(y)[x] & 0xFFFFFFu);
    }
    ShowWindow(window, SW_HIDE);
  });

  EXPECT_EQ(PreviewInto(scene, host.Handle()), 0);

  // The frame is one pixel wider and higher than the window, and the window shows the rest.
  ASSERT_EQ(shown.size(), frame.size());
  EXPECT_EQ(shown, frame);
  std::size_t lit = 0;
  for (const std::uint32_t pixel : shown) lit += pixel != 0 ? 1 : 0;
  EXPECT_GT(lit, 20u) << "no cubes drawn";
  EXPECT_GE(scene.NumCubes, 3);
  EXPECT_LE(scene.NumCubes, 6);
  EXPECT_EQ(scene.SceneHeight, kHeight + 1);
  EXPECT_EQ(scene.FrameBitmap.Width(), 0) << "the frame is freed at the end";
}

TEST(PreviewTest, WaitsForAHiddenWindowAndEndsWhenItIsDestroyed) {
  Scene scene;
  int shown_at = 0;
  bool drawn = false;
  HostWindow host(0, [&](HWND window, int tick) {
    if (shown_at == 0) {
      shown_at = tick;
      ShowWindow(window, SW_SHOWNOACTIVATE);
    } else if (tick >= shown_at + kTicks) {
      drawn = scene.SceneHeight == kHeight + 1;
      DestroyWindow(window);
    }
  });
  EXPECT_EQ(PreviewInto(scene, host.Handle()), 0);
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(IsWindow(host.Handle()));
}

TEST(PreviewTest, AHandleThatIsNoWindowEndsAtOnce) {
  Scene scene;
  EXPECT_EQ(RunPreview(scene, "1234"), 0);
  EXPECT_EQ(RunPreview(scene, "$4D2"), 0);
  EXPECT_EQ(scene.SceneHeight, 0) << "nothing was set up";
}

TEST(PreviewTest, AHandleThatIsNoNumberThrows) {
  Scene scene;
  for (const char* text : {"", "12AB", "1234 "}) {
    EXPECT_THROW(static_cast<void>(RunPreview(scene, text)), EConvertError) << text;
  }
}

// A host window made in one DPI context, read from a thread in another: inside the scope the
// preview's thread runs in the window's context, so that its size and its drawing agree.
TEST(PreviewDpi, TheThreadTakesTheHostWindowsContextForTheScope) {
  const HMODULE user32 = ::GetModuleHandleA("user32.dll");
  using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using Equal = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
  const auto set = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(::GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
  const auto get = reinterpret_cast<GetContext>(
      reinterpret_cast<void*>(::GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
  const auto equal = reinterpret_cast<Equal>(
      reinterpret_cast<void*>(::GetProcAddress(user32, "AreDpiAwarenessContextsEqual")));
  if (set == nullptr || get == nullptr || equal == nullptr) GTEST_SKIP() << "no DPI contexts";

  for (const DPI_AWARENESS_CONTEXT window_context :
       {DPI_AWARENESS_CONTEXT_UNAWARE, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE}) {
    const DPI_AWARENESS_CONTEXT own = equal(window_context, DPI_AWARENESS_CONTEXT_UNAWARE)
                                          ? DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE
                                          : DPI_AWARENESS_CONTEXT_UNAWARE;
    const DPI_AWARENESS_CONTEXT before = set(window_context);
    HWND window = ::CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 152, 112, nullptr, nullptr,
                                    nullptr, nullptr);
    set(own);
    ASSERT_NE(window, nullptr);
    {
      const WindowDpiScope scope(window);
      EXPECT_TRUE(scope.Switched());
      EXPECT_TRUE(equal(get(), window_context));
    }
    EXPECT_TRUE(equal(get(), own));
    ::DestroyWindow(window);
    set(before);
  }
}

}  // namespace
}  // namespace quarlo
