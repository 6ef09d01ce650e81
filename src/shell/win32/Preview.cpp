#include "shell/win32/Preview.h"

#include <cstdint>

#include "juggle/Juggle.h"
#include "juggle/PreviewScene.h"
#include "platform/StrToInt.h"
#include "platform/win32/WindowDpi.h"

namespace quarlo {
namespace {

constexpr DWORD kFrameSleep = 23;
// While the window is hidden: any message wakes us at once, and this bounds the wait for changes
// that send us none (a window of another process shown).
constexpr DWORD kWaitPoll = 40;

// ProcessMessages: everything waiting for this thread, then back at once.
void ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The foreign window's device context, given back on every way out.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  ~WindowDC() {
    if (m_dc != nullptr) ReleaseDC(m_window, m_dc);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  [[nodiscard]] HDC Get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
};

// PreviewCanvas.CopyRect: the rectangle's rows of the frame, which are top-down 32-bit BGRX
// pixels, into the same rectangle of the window. Only the rows that are shown are described, so
// that the source rectangle is the whole image whichever way Windows counts its rows.
void CopyToWindow(HDC dc, const TRect& rect, const TBitmap& frame) {
  if (rect.IsEmpty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = frame.Width();
  info.bmiHeader.biHeight = -rect.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(rect.Width()), static_cast<DWORD>(rect.Height()),
                    0, 0, 0, static_cast<UINT>(rect.Height()), frame.Scanline(0), &info,
                    DIB_RGB_COLORS);
}

}  // namespace

int PreviewInto(Scene& scene, HWND PreviewWnd) {
  // A handle that is no window would never become visible: nothing to wait for.
  while (IsWindow(PreviewWnd) && !IsWindowVisible(PreviewWnd)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitPoll, QS_ALLINPUT);
    ProcessMessages();
  }
  // A DPI-unaware settings window beside a scaled monitor: its rectangle and its device context in
  // the same units, its own, so that the frame fills it exactly.
  const WindowDpiScope window_units(PreviewWnd);
  RECT window_rect{};
  if (!IsWindowVisible(PreviewWnd) || !GetWindowRect(PreviewWnd, &window_rect)) return 0;
  const std::int32_t PreviewWidth = window_rect.right - window_rect.left + 1;
  const std::int32_t PreviewHeight = window_rect.bottom - window_rect.top + 1;
  const TRect PreviewRect{0, 0, PreviewWidth - 1, PreviewHeight - 1};

  const WindowDC PreviewCanvas(PreviewWnd);
  if (PreviewCanvas.Get() == nullptr) return 0;

  const bool has_cubes = StartPreviewScene(scene, PreviewWidth, PreviewHeight);

  while (IsWindowVisible(PreviewWnd)) {
    if (has_cubes) ProcessNextFrame(scene);
    CopyToWindow(PreviewCanvas.Get(), PreviewRect, scene.FrameBitmap);
    Sleep(kFrameSleep);
    ProcessMessages();
  }
  scene.FrameBitmap.SetSize(0, 0);
  return 0;
}

int RunPreview(Scene& scene, const std::string& handle_param) {
  const std::int32_t handle = StrToInt(handle_param);
  // Window handles are 32-bit values that 64-bit Windows sign-extends.
  return PreviewInto(scene, reinterpret_cast<HWND>(static_cast<INT_PTR>(handle)));
}

}  // namespace quarlo
