#include "ui/win32/SaverWindow.h"

#include <windows.h>
// After <windows.h>, which they need.
#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ui/FrameDamage.h"
#include "ui/SaverForm.h"
#include "ui/SaverHost.h"

namespace quarlo {
namespace {

constexpr UINT kTimer1Interval = 35;  // milliseconds
constexpr UINT_PTR kTimer1 = 1;
// Windows does not always say when monitors change (a screen reported a moment after the start
// sends no WM_DISPLAYCHANGE): they are looked at this often as well.
constexpr UINT_PTR kMonitorTimer = 2;
constexpr UINT kMonitorInterval = 1000;  // milliseconds
// A close request from outside, handled after the message that brought it.
constexpr UINT kCloseRequest = WM_APP + 1;
// The monitors changed: covers and the saver window are placed anew once the change has settled.
constexpr UINT kFollowMonitors = WM_APP + 2;
// Losing the foreground this soon after the start is part of the start, not input.
constexpr ULONGLONG kSettleMs = 1000;

RECT PrimaryScreenRect() {
  return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

BOOL CALLBACK AddMonitor(HMONITOR /*monitor*/, HDC /*dc*/, LPRECT rect, LPARAM monitors) {
  reinterpret_cast<std::vector<RECT>*>(monitors)->push_back(*rect);
  return TRUE;
}

// Every monitor that the saver window over the primary does not cover, as they are now.
std::vector<RECT> OtherMonitors(const RECT& primary) {
  std::vector<RECT> monitors;
  ::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  std::vector<RECT> others;
  for (const RECT& monitor : monitors) {
    RECT both;
    const bool inside = ::IntersectRect(&both, &monitor, &primary) && ::EqualRect(&both, &monitor);
    if (!inside) others.push_back(monitor);
  }
  return others;
}

// An input method would take letters for its composition window, drawn over the juggle, and send
// no WM_CHAR: the saver's windows take keys as they are.
void DetachInputMethod(HWND window) { ::ImmAssociateContext(window, nullptr); }

void Place(HWND window, const RECT& rect) {
  ::SetWindowPos(window, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool OfThisProcess(HWND window) {
  DWORD process = 0;
  return window != nullptr && ::GetWindowThreadProcessId(window, &process) != 0 &&
         process == ::GetCurrentProcessId();
}

void FillBlack(HDC dc, const RECT& rect) {
  ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

class SaverWindow final : private SaverHost {
 public:
  SaverWindow(Scene& scene, TSaverMode saver_mode, PasswordPlatform platform)
      : m_scene(scene), m_form(scene, saver_mode, *this, std::move(platform)) {}
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;
  ~SaverWindow() override {
    for (HWND cover : m_covers) ::DestroyWindow(cover);
    if (m_window != nullptr) ::DestroyWindow(m_window);
  }

  int Run() {
    RegisterClasses();
    m_started_at = ::GetTickCount64();
    m_form.FormCreate();
    m_last_pointer = CursorPos();
    const RECT screen = PrimaryScreenRect();
    m_window = ::CreateWindowExA(WS_EX_TOPMOST, kSaverWindowClass, "Form1", WS_POPUP, screen.left,
                                 screen.top, screen.right - screen.left, screen.bottom - screen.top,
                                 nullptr, nullptr, ::GetModuleHandleA(nullptr), this);
    if (m_window == nullptr) return 0;
    DetachInputMethod(m_window);
    FollowMonitors();
    ::SetTimer(m_window, kTimer1, kTimer1Interval, nullptr);
    ::SetTimer(m_window, kMonitorTimer, kMonitorInterval, nullptr);
    ::ShowWindow(m_window, SW_SHOW);
    ::SetForegroundWindow(m_window);
    ::SetFocus(m_window);
    MSG message;
    while (!m_closed && ::GetMessageA(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
    return 0;
  }

 private:
  static LRESULT CALLBACK SaverProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<SaverWindow*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
      self = static_cast<SaverWindow*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
      ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (self == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
      case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE) {
          self->OnActivate();
        } else if (!OfThisProcess(reinterpret_cast<HWND>(lparam))) {
          self->OnForegroundLost();
        }
        return 0;
      case WM_ACTIVATEAPP:
        if (wparam == FALSE) self->OnForegroundLost();
        return 0;
      case WM_DISPLAYCHANGE:
        self->OnDisplayChange();
        return 0;
      case kFollowMonitors:
        self->FollowMonitors();
        return 0;
      case WM_TIMER:
        if (wparam == kTimer1) self->OnTimer();
        if (wparam == kMonitorTimer) self->OnMonitorTimer();
        return 0;
      case WM_PAINT:
        self->OnPaint(window);
        return 0;
      case WM_ERASEBKGND:
        return 1;  // every pixel is painted in WM_PAINT
      case WM_MOUSEMOVE:
        self->OnMouseMove(window, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        return 0;
      case WM_CHAR:
        self->OnChar();
        return 0;
      case WM_CLOSE:
        self->OnCloseRequest();
        return 0;
      case kCloseRequest:
        self->OnKeyLikeRequest();
        return 0;
      default:
        return ::DefWindowProcA(window, message, wparam, lparam);
    }
  }

  static void RegisterClasses() {
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSEXA saver{};
    saver.cbSize = sizeof saver;
    saver.lpfnWndProc = SaverProc;
    saver.hInstance = instance;
    saver.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);  // shows only during a password check
    saver.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    saver.lpszClassName = kSaverWindowClass;
    ::RegisterClassExA(&saver);
    WNDCLASSEXA cover = saver;
    cover.lpszClassName = kCoverWindowClass;
    ::RegisterClassExA(&cover);
  }

  // The saver window over the primary monitor and black covers over every other one, as the
  // monitors are now; input on a cover counts as on the form.
  void FollowMonitors() {
    m_follow_posted = false;
    if (m_closed) return;
    const RECT primary = PrimaryScreenRect();
    Place(m_window, primary);
    m_placed = OtherMonitors(primary);
    m_placed.push_back(primary);
    std::size_t used = 0;
    for (std::size_t i = 0; i + 1 < m_placed.size(); ++i) {
      const RECT& monitor = m_placed[i];
      if (used == m_covers.size()) {
        HWND cover = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                       kCoverWindowClass, "", WS_POPUP, 0, 0, 0, 0, m_window,
                                       nullptr, ::GetModuleHandleA(nullptr), this);
        if (cover == nullptr) continue;
        DetachInputMethod(cover);
        m_covers.push_back(cover);
      }
      Place(m_covers[used++], monitor);
    }
    while (m_covers.size() > used) {
      ::DestroyWindow(m_covers.back());
      m_covers.pop_back();
    }
    ::InvalidateRect(m_window, nullptr, FALSE);
  }

  void OnMonitorTimer() {
    if (m_closed) return;
    const RECT primary = PrimaryScreenRect();
    std::vector<RECT> now = OtherMonitors(primary);
    now.push_back(primary);
    const auto same = [](const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; };
    if (!std::equal(now.begin(), now.end(), m_placed.begin(), m_placed.end(), same)) {
      FollowMonitors();
    }
  }

  void OnDisplayChange() {
    if (m_closed || m_follow_posted) return;
    m_follow_posted = ::PostMessageA(m_window, kFollowMonitors, 0, 0) != FALSE;
  }

  void OnActivate() {
    if (m_closed || m_form.Activated()) return;
    m_form.FormActivate();
    // The juggle has cleared and drawn the whole frame.
    (void)m_scene.FrameBitmap.Canvas().TakeChangedRect();
    const RECT image = ImageRect();
    ::InvalidateRect(m_window, &image, FALSE);
  }

  void OnTimer() {
    if (m_closed) return;
    // A window the system never activates juggles all the same.
    if (!m_form.Activated()) OnActivate();
    // Only what the step erases around each cube and draws there, or the tiles those touch.
    const std::vector<TRect> damage = StepAndDamage(m_scene, [this] { m_form.Timer1Timer(); });
    if (m_closed || damage.empty()) return;
    const HDC dc = ::GetDC(m_window);
    if (dc == nullptr) return;
    for (const TRect& rect : damage) PushFrame(dc, rect);
    ::ReleaseDC(m_window, dc);
  }

  void OnPaint(HWND window) {
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(window, &paint);
    if (window != m_window || !m_form.Activated()) {
      FillBlack(dc, paint.rcPaint);
      ::EndPaint(window, &paint);
      return;
    }
    // The margins black, the image from the frame bitmap.
    const RECT image = ImageRect();
    const RECT& area = paint.rcPaint;
    const RECT margins[] = {{area.left, area.top, image.left, area.bottom},
                            {image.right, area.top, area.right, area.bottom},
                            {image.left, image.bottom, image.right, area.bottom}};
    for (const RECT& margin : margins) {
      RECT part;
      if (::IntersectRect(&part, &margin, &area)) FillBlack(dc, part);
    }
    RECT part;
    if (::IntersectRect(&part, &image, &area)) {
      PushFrame(dc, {part.left - image.left, part.top - image.top, part.right - image.left,
                     part.bottom - image.top});
    }
    ::EndPaint(window, &paint);
  }

  // The frame bitmap's rows are a top-down 32-bit DIB already: one bitmap pixel, one screen pixel.
  void PushFrame(HDC dc, TRect rect) const {
    const TBitmap& bitmap = std::as_const(m_scene.FrameBitmap);
    rect.Intersect({0, 0, bitmap.Width(), bitmap.Height()});
    if (rect.IsEmpty()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bitmap.Width();
    info.bmiHeader.biHeight = -rect.Height();  // top-down, starting at the rectangle's first row
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, m_scene.ImageLeft + rect.Left, rect.Top,
                        static_cast<DWORD>(rect.Width()), static_cast<DWORD>(rect.Height()),
                        rect.Left, 0, 0, static_cast<UINT>(rect.Height()),
                        bitmap.Scanline(rect.Top), &info, DIB_RGB_COLORS);
  }

  void OnMouseMove(HWND window, int x, int y) {
    if (m_closed) return;
    POINT at{x, y};
    ::ClientToScreen(window, &at);
    // Windows also sends a move when a window appears under the pointer or the cursor shows or
    // hides; a move that did not move is none.
    if (at.x == m_last_pointer.X && at.y == m_last_pointer.Y) return;
    m_last_pointer = {at.x, at.y};
    if (window == m_window) {
      // The window covers the primary screen from its corner: client points are screen points.
      Input([&] { DeliverMouseMove(m_form, m_scene, {x, y}); });
    } else {
      Input([&] { m_form.FormMouseMove(at.x, at.y); });
    }
  }

  void OnChar() {
    Input([this] { m_form.FormKeyPress(); });
  }

  // Another program (or Alt+F4) asks to close: input like a key, so the password check decides.
  void OnCloseRequest() {
    if (m_closed || m_request_posted) return;
    m_request_posted = ::PostMessageA(m_window, kCloseRequest, 0, 0) != FALSE;
  }
  void OnKeyLikeRequest() {
    m_request_posted = false;
    Input([this] { m_form.FormKeyPress(); });
  }

  // The Windows key, Alt+Tab or another program put something over the run: keys would go to a
  // hidden program, so this is input as a key is. The start's own activation changes do not count.
  void OnForegroundLost() {
    if (m_closed || m_in_input || ::GetTickCount64() - m_started_at < kSettleMs) return;
    OnCloseRequest();
  }

  // One handler at a time: while one waits in the password check's dialog, input on any monitor
  // (a cover, a close request, the foreground moving to the dialog) is the dialog's, so no second
  // check starts inside the first and the cursor's counter ends where it began.
  template <typename Handler>
  void Input(Handler handler) {
    if (m_closed || m_in_input) return;
    m_in_input = true;
    handler();
    m_in_input = false;
    // A check that let the run go on gives the keyboard back to the saver.
    if (!m_closed && ::GetForegroundWindow() != m_window) ::SetForegroundWindow(m_window);
  }

  // SaverHost
  void Close() override {
    if (m_closed) return;
    m_closed = true;
    ::KillTimer(m_window, kTimer1);
    ::KillTimer(m_window, kMonitorTimer);
    m_form.FormClose();
    for (HWND cover : m_covers) ::DestroyWindow(cover);
    m_covers.clear();
    ::DestroyWindow(m_window);
    m_window = nullptr;
  }
  [[nodiscard]] std::uint64_t Handle() const override {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m_window));
  }
  [[nodiscard]] ScreenSize PrimaryScreenSize() const override {
    const RECT screen = PrimaryScreenRect();
    return {screen.right - screen.left, screen.bottom - screen.top};
  }
  [[nodiscard]] TPoint CursorPos() const override {
    POINT at{};
    ::GetCursorPos(&at);
    return {at.x, at.y};
  }
  int ShowCursor(bool show) override { return ::ShowCursor(show ? TRUE : FALSE); }

  [[nodiscard]] RECT ImageRect() const {
    return {m_scene.ImageLeft, 0, m_scene.ImageLeft + m_scene.FrameBitmap.Width(),
            m_scene.FrameBitmap.Height()};
  }

  Scene& m_scene;
  TForm1 m_form;
  HWND m_window = nullptr;
  std::vector<HWND> m_covers;
  std::vector<RECT> m_placed;  // the monitors the covers stand on, then the primary
  TPoint m_last_pointer;
  ULONGLONG m_started_at = 0;
  bool m_in_input = false;
  bool m_request_posted = false;
  bool m_follow_posted = false;
  bool m_closed = false;
};

}  // namespace

int RunSaverWindow(Scene& scene, TSaverMode saver_mode, PasswordPlatform platform) {
  SaverWindow window(scene, saver_mode, std::move(platform));
  return window.Run();
}

}  // namespace quarlo
