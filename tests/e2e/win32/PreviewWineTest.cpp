// The preview as the screen-saver settings run it: Quarlo.scr /p HWND with a child window of this
// test's own, ended by hiding or destroying that window. (Wine shows no drawing into another
// process's child window; the drawing itself is tested in-process.)
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WineHarness.h"

namespace quarlo::wine {
namespace {

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path.starts_with('\\') ? "Z:" + path : path;
}

// A top-level window with a child the size of the settings' preview picture.
class PreviewHost {
 public:
  explicit PreviewHost(bool child_visible) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "QuarloPreviewHost";
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassA(&window_class);
    m_top = CreateWindowExA(0, window_class.lpszClassName, "Preview host",
                            WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 250, nullptr, nullptr,
                            window_class.hInstance, nullptr);
    m_child = CreateWindowExA(0, window_class.lpszClassName, "",
                              WS_CHILD | (child_visible ? WS_VISIBLE : 0), 20, 20, 152, 112, m_top,
                              nullptr, window_class.hInstance, nullptr);
  }
  ~PreviewHost() {
    if (IsWindow(m_top)) DestroyWindow(m_top);
  }
  PreviewHost(const PreviewHost&) = delete;
  PreviewHost& operator=(const PreviewHost&) = delete;

  [[nodiscard]] HWND Top() const { return m_top; }
  [[nodiscard]] HWND Child() const { return m_child; }

 private:
  HWND m_top = nullptr;
  HWND m_child = nullptr;
};

// Handles this thread's messages for a while, so that the host's windows stay responsive.
void Pump(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

std::unique_ptr<ChildProcess> StartPreview(const std::string& handle) {
  return std::make_unique<ChildProcess>(
      CommandLine({WindowsPath(Env("QUARLO_SCR")), "/p", handle}));
}

// The preview keeps running while its window is visible.
constexpr auto kRunning = 1500ms;

TEST(PreviewWineTest, EndsWithZeroWhenTheHostHidesOrDestroysTheWindow) {
  const struct {
    const char* name;
    std::function<void(const PreviewHost&)> end;
  } kRows[] = {
      {"child hidden", [](const PreviewHost& host) { ShowWindow(host.Child(), SW_HIDE); }},
      {"child destroyed", [](const PreviewHost& host) { DestroyWindow(host.Child()); }},
      {"parent hidden", [](const PreviewHost& host) { ShowWindow(host.Top(), SW_HIDE); }},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const PreviewHost host(true);
    const auto preview = StartPreview(std::to_string(HandleToULong(host.Child())));
    Pump(kRunning);
    ASSERT_FALSE(preview->Wait(0ms).has_value()) << "the preview ended on its own";
    row.end(host);
    Pump(100ms);
    const auto code = preview->Wait();
    ASSERT_TRUE(code.has_value()) << "the preview did not end";
    EXPECT_EQ(*code, 0u);
  }
}

TEST(PreviewWineTest, WaitsForAHiddenWindowToBeShown) {
  const PreviewHost host(false);
  const auto preview = StartPreview(std::to_string(HandleToULong(host.Child())));
  Pump(kRunning);
  ASSERT_FALSE(preview->Wait(0ms).has_value()) << "a hidden window ended the wait";
  ShowWindow(host.Child(), SW_SHOWNA);
  Pump(kRunning);
  ASSERT_FALSE(preview->Wait(0ms).has_value());
  DestroyWindow(host.Top());
  const auto code = preview->Wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}

TEST(PreviewWineTest, AHandleThatIsNoWindowEndsAtOnce) {
  // A window handle that this session never gave out, in hexadecimal as the settings may pass it.
  for (const char* handle : {"1234", "$4D2", "0X7FFFFFF0"}) {
    SCOPED_TRACE(handle);
    const auto preview = StartPreview(handle);
    const auto code = preview->Wait();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
  }
}

TEST(PreviewWineTest, AHandleThatIsNoNumberShowsTheErrorAndEndsWithOne) {
  const auto preview = StartPreview("12AB");
  const HWND box = WaitForWindow("#32770", "Application Error");
  ASSERT_NE(box, nullptr) << "no error box";
  char text[256] = {};
  SendMessageA(GetDlgItem(box, 0xFFFF), WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "'12AB' is not a valid integer value");
  SendMessageA(box, WM_COMMAND, IDOK, 0);
  const auto code = preview->Wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1u);
}

// The settings start a run or the setup dialog while their preview is still ending: the newcomer
// waits a little for it instead of ending. A second preview, and a newcomer beside a preview that
// stays, end with 0 as ever.
TEST(PreviewWineTest, ARunOrTheSetupDialogTakesOverFromAnEndingPreview) {
  const struct {
    const char* mode;
    const char* window_class;
    const char* caption;
  } kRows[] = {{"/s", "QuarloSaverWindow", "Form1"}, {"/c", "#32770", "Quarlo Setup"}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.mode);
    const PreviewHost host(true);
    const std::string handle = std::to_string(HandleToULong(host.Child()));
    const auto preview = StartPreview(handle);
    Pump(kRunning);
    ASSERT_FALSE(preview->Wait(0ms).has_value()) << "the preview ended on its own";
    const auto second = StartPreview(handle);
    EXPECT_EQ(second->Wait(), 0u);
    const auto beside =
        std::make_unique<ChildProcess>(CommandLine({WindowsPath(Env("QUARLO_SCR")), row.mode}));
    EXPECT_EQ(beside->Wait(), 0u) << "beside a preview that stays";

    const auto newcomer =
        std::make_unique<ChildProcess>(CommandLine({WindowsPath(Env("QUARLO_SCR")), row.mode}));
    Pump(700ms);
    ASSERT_FALSE(newcomer->Wait(0ms).has_value()) << "ended while the preview was still running";
    ShowWindow(host.Child(), SW_HIDE);
    EXPECT_EQ(preview->Wait(), 0u);
    const HWND window = WaitForWindow(row.window_class, row.caption);
    ASSERT_NE(window, nullptr) << "the newcomer did not take over";
    PostMessageA(window, row.mode == std::string("/c") ? WM_COMMAND : WM_CLOSE, IDCANCEL, 0);
    EXPECT_EQ(newcomer->Wait(), 0u);
  }
}

}  // namespace
}  // namespace quarlo::wine
