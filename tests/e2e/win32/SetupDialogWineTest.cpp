// The setup dialog as a user meets it: Quarlo.scr /c under Wine, found by its caption, looked at
// with xwd and typed at with xdotool.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "WineHarness.h"

namespace quarlo::wine {
namespace {

const char* const kDialogClass = "#32770";
const char* const kCaption = "Quarlo Setup";
const char* const kErrorCaption = "Quarlo";
// A message box shows its text in a static control with this id.
constexpr int kMessageTextId = 0xFFFF;

// The form's table at 96 dpi, in the dialog's client area (the group boxes' children moved by
// their group box's offset).
struct Expected {
  const char* name;
  const char* window_class;
  int id;
  RECT rect;
};
const Expected kLayout[] = {
    {"GroupBox1", "Button", 104, {8, 8, 8 + 121, 8 + 81}},
    {"BitBtn1", "Button", IDOK, {48, 104, 48 + 75, 104 + 25}},
    {"BitBtn2", "Button", IDCANCEL, {144, 104, 144 + 75, 104 + 25}},
    {"GroupBox2", "Button", 105, {136, 8, 136 + 121, 8 + 81}},
};
const RECT kSpinEdit1 = {8 + 36, 8 + 32, 8 + 36 + 49, 8 + 32 + 22};
const RECT kRadioButton1 = {136 + 24, 8 + 24, 136 + 24 + 73, 8 + 24 + 17};
const RECT kRadioButton2 = {136 + 24, 8 + 48, 136 + 24 + 73, 8 + 48 + 17};
constexpr int kClientWidth = 264;
constexpr int kClientHeight = 137;

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path.starts_with('\\') ? "Z:" + path : path;
}

std::string SettingsFile() {
  char directory[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(directory, MAX_PATH);
  return std::string(directory, length) + "\\QuarloSS.INI";
}

// Where the saver keeps the user's own copy when the Windows directory will not take the file.
std::string UserFolder() {
  char directory[MAX_PATH];
  return GetEnvironmentVariableA("LOCALAPPDATA", directory, MAX_PATH) > 0
             ? std::string(directory) + "\\Quarlo"
             : std::string();
}

std::string UserCopy() { return UserFolder() + "\\QuarloSS.INI"; }

RECT ChildRect(HWND dialog, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string ControlText(HWND control) {
  char text[256] = {};
  SendMessageA(control, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
  return text;
}

::testing::AssertionResult SameRect(const char* name, const RECT& actual, const RECT& expected) {
  if (EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << name << " at (" << actual.left << ", " << actual.top << ") "
         << actual.right - actual.left << " x " << actual.bottom - actual.top << ", designed ("
         << expected.left << ", " << expected.top << ") " << expected.right - expected.left << " x "
         << expected.bottom - expected.top;
}

// The control's frame is drawn on the rectangle's outermost pixels, and the dialog's face shows
// just outside them, on all four sides.
::testing::AssertionResult FramedAt(const Image& image, const char* name, const RECT& rect,
                                    std::uint32_t face) {
  const int mid_x = (rect.left + rect.right) / 2;
  const int mid_y = (rect.top + rect.bottom) / 2;
  struct Edge {
    const char* side;
    int inside_x, inside_y, outside_x, outside_y;
  };
  const Edge edges[] = {
      {"left", rect.left, mid_y, rect.left - 1, mid_y},
      {"right", rect.right - 1, mid_y, rect.right, mid_y},
      {"top", mid_x, rect.top, mid_x, rect.top - 1},
      {"bottom", mid_x, rect.bottom - 1, mid_x, rect.bottom},
  };
  for (const Edge& edge : edges) {
    if (image.At(edge.inside_x, edge.inside_y) == face ||
        image.At(edge.outside_x, edge.outside_y) != face) {
      return ::testing::AssertionFailure()
             << name << ": no frame on the " << edge.side << " edge of the designed rectangle";
    }
  }
  return ::testing::AssertionSuccess();
}

// Wine's screen DPI for the programs started while it lives, the previous setting back afterwards.
class ScreenDpi {
 public:
  explicit ScreenDpi(DWORD dpi) {
    DWORD size = sizeof(m_previous);
    m_had_value = RegGetValueA(HKEY_CURRENT_USER, kDesktopKey, kDpiValue, RRF_RT_REG_DWORD, nullptr,
                               &m_previous, &size) == ERROR_SUCCESS;
    Set(&dpi);
  }
  ~ScreenDpi() { Set(m_had_value ? &m_previous : nullptr); }
  ScreenDpi(const ScreenDpi&) = delete;
  ScreenDpi& operator=(const ScreenDpi&) = delete;

 private:
  static constexpr const char* kDesktopKey = "Control Panel\\Desktop";
  static constexpr const char* kDpiValue = "LogPixels";

  static void Set(const DWORD* dpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return;
    }
    if (dpi != nullptr) {
      RegSetValueExA(key, kDpiValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(dpi),
                     sizeof(*dpi));
    } else {
      RegDeleteValueA(key, kDpiValue);
    }
    RegCloseKey(key);
  }

  DWORD m_previous = 0;
  bool m_had_value = false;
};

// A designed rectangle at another DPI: its edges scaled and rounded.
RECT ScaledRect(const RECT& rect, int dpi) {
  return {MulDiv(rect.left, dpi, 96), MulDiv(rect.top, dpi, 96), MulDiv(rect.right, dpi, 96),
          MulDiv(rect.bottom, dpi, 96)};
}

class SetupDialogWineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& file : {SettingsFile(), UserCopy()}) {
      DeleteFileA(file.c_str());
      RemoveDirectoryA(file.c_str());
    }
  }
  void TearDown() override { SetUp(); }

  // Quarlo.scr /c (or other arguments), once its dialog is up and has the keyboard.
  void Open(const std::vector<std::string>& args = {"/c"}) {
    std::vector<std::string> command = {WindowsPath(Env("QUARLO_SCR"))};
    command.insert(command.end(), args.begin(), args.end());
    m_process = std::make_unique<ChildProcess>(CommandLine(command));
    ASSERT_TRUE(m_process->Started());
    m_dialog = WaitForWindow(kDialogClass, kCaption);
    ASSERT_NE(m_dialog, nullptr) << "no dialog captioned " << kCaption;
    m_x_window = XWindowOf(kCaption);
    ASSERT_FALSE(m_x_window.empty());
    ASSERT_TRUE(XDoTool({"windowfocus", "--sync", m_x_window}));
  }

  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key", "--delay", "50"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_TRUE(XDoTool(args));
  }

  void ExpectClosedWithZero() {
    const auto code = m_process->Wait();
    ASSERT_TRUE(code.has_value()) << "the dialog did not close";
    EXPECT_EQ(*code, 0u);
  }

  std::unique_ptr<ChildProcess> m_process;
  HWND m_dialog = nullptr;
  std::string m_x_window;
};

TEST_F(SetupDialogWineTest, LaidOutAsDesignedAt96Dpi) {
  ASSERT_NO_FATAL_FAILURE(Open());

  RECT client{};
  GetClientRect(m_dialog, &client);
  EXPECT_EQ(client.right, kClientWidth);
  EXPECT_EQ(client.bottom, kClientHeight);
  const LONG style = GetWindowLongA(m_dialog, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU) << "a close box";
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  for (const Expected& control : kLayout) {
    const HWND child = GetDlgItem(m_dialog, control.id);
    ASSERT_NE(child, nullptr) << control.name;
    EXPECT_TRUE(SameRect(control.name, ChildRect(m_dialog, child), control.rect));
  }
  // The number field and its arrows share the field's rectangle.
  const HWND edit = FindWindowExA(m_dialog, nullptr, "Edit", nullptr);
  const HWND arrows = FindWindowExA(m_dialog, nullptr, "msctls_updown32", nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(arrows, nullptr);
  RECT spin_edit{};
  const RECT edit_rect = ChildRect(m_dialog, edit);
  const RECT arrows_rect = ChildRect(m_dialog, arrows);
  UnionRect(&spin_edit, &edit_rect, &arrows_rect);
  EXPECT_TRUE(SameRect("SpinEdit1", spin_edit, kSpinEdit1));
  EXPECT_EQ(ControlText(edit), "6");
  // Wine's font is wider than the designer's: a radio button may grow to the right, no further
  // than its group box.
  for (const auto& [name, designed] :
       {std::pair{"Wire-frame", kRadioButton1}, std::pair{"Rendered", kRadioButton2}}) {
    const HWND button = FindWindowExA(m_dialog, nullptr, "Button", name);
    ASSERT_NE(button, nullptr) << name;
    const RECT rect = ChildRect(m_dialog, button);
    EXPECT_EQ(rect.left, designed.left) << name;
    EXPECT_EQ(rect.top, designed.top) << name;
    EXPECT_EQ(rect.bottom, designed.bottom) << name;
    EXPECT_GE(rect.right, designed.right) << name;
    EXPECT_LE(rect.right, 136 + 121) << name;
  }
  EXPECT_EQ(SendMessageA(FindWindowExA(m_dialog, nullptr, "Button", "Rendered"), BM_GETCHECK, 0, 0),
            BST_CHECKED);

  // On the screen: the client area as Wine shows it, with every framed control's border on the
  // table's rectangle.
  const Image image = Grab(m_x_window);
  ASSERT_EQ(image.width, kClientWidth);
  ASSERT_EQ(image.height, kClientHeight);
  const std::uint32_t face = image.At(2, 2);
  EXPECT_TRUE(FramedAt(image, "BitBtn1", kLayout[1].rect, face));
  EXPECT_TRUE(FramedAt(image, "BitBtn2", kLayout[2].rect, face));
  EXPECT_TRUE(FramedAt(image, "SpinEdit1", kSpinEdit1, face));
  // A group box's frame runs through the middle of its caption: the sides and the bottom.
  for (const RECT& group : {kLayout[0].rect, kLayout[3].rect}) {
    const int mid_y = (group.top + group.bottom) / 2;
    EXPECT_NE(image.At(group.left, mid_y), face);
    EXPECT_EQ(image.At(group.left - 1, mid_y), face);
    EXPECT_NE(image.At(group.right - 1, mid_y), face);
    EXPECT_EQ(image.At(group.right, mid_y), face);
    EXPECT_NE(image.At((group.left + group.right) / 2, group.bottom - 1), face);
  }

  ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
  ExpectClosedWithZero();
}

TEST_F(SetupDialogWineTest, ScaledWithTheScreensDpi) {
  constexpr int kDpi = 144;
  const ScreenDpi dpi(kDpi);
  ASSERT_NO_FATAL_FAILURE(Open());

  RECT client{};
  GetClientRect(m_dialog, &client);
  EXPECT_EQ(client.right, MulDiv(kClientWidth, kDpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(kClientHeight, kDpi, 96));
  for (const Expected& control : kLayout) {
    EXPECT_TRUE(SameRect(control.name, ChildRect(m_dialog, GetDlgItem(m_dialog, control.id)),
                         ScaledRect(control.rect, kDpi)));
  }
  RECT spin_edit{};
  const RECT edit_rect = ChildRect(m_dialog, FindWindowExA(m_dialog, nullptr, "Edit", nullptr));
  const RECT arrows_rect =
      ChildRect(m_dialog, FindWindowExA(m_dialog, nullptr, "msctls_updown32", nullptr));
  UnionRect(&spin_edit, &edit_rect, &arrows_rect);
  EXPECT_TRUE(SameRect("SpinEdit1", spin_edit, ScaledRect(kSpinEdit1, kDpi)));

  ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
  ExpectClosedWithZero();
}

TEST_F(SetupDialogWineTest, OwnedByTheWindowThatTheSettingsPass) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "QuarloSettingsStandIn";
  RegisterClassA(&window_class);
  const HWND settings =
      CreateWindowExA(0, window_class.lpszClassName, "Settings stand-in", WS_OVERLAPPEDWINDOW, 0, 0,
                      200, 100, nullptr, nullptr, window_class.hInstance, nullptr);
  ASSERT_NE(settings, nullptr);
  char hexadecimal[16];
  std::snprintf(hexadecimal, sizeof(hexadecimal), "%lX", HandleToULong(settings));
  const struct {
    std::vector<std::string> args;
    HWND owner;
  } kRows[] = {
      {{"/c:" + std::to_string(HandleToULong(settings))}, settings},
      {{std::string("-C:$") + hexadecimal}, settings},
      {{"/c:1234"}, nullptr},
      {{}, nullptr},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.args.empty() ? "no argument" : row.args[0]);
    ASSERT_NO_FATAL_FAILURE(Open(row.args));
    EXPECT_EQ(GetWindow(m_dialog, GW_OWNER), row.owner);
    ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
    ExpectClosedWithZero();
  }
  DestroyWindow(settings);
}

TEST_F(SetupDialogWineTest, OkStoresWhatTheKeysChose) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    const char* stored;
  } kRows[] = {
      {"2000 and Enter",
       {"2", "0", "0", "0", "Return"},
       "[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=1000\r\nRendered1=1\r\n"},
      {"Tab Tab Tab Up and Enter",
       {"Tab", "Tab", "Tab", "Up", "Return"},
       "[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=6\r\nRendered1=0\r\n"},
      {"an empty field and Enter",
       {"BackSpace", "Return"},
       "[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=1\r\nRendered1=1\r\n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Keys(row.keys));
    ExpectClosedWithZero();
    EXPECT_EQ(ReadFileText(SettingsFile()).value_or("(no file)"), row.stored);
  }
}

TEST_F(SetupDialogWineTest, EscAndCancelStoreNothing) {
  const char* const kRows[] = {"Escape", "Cancel"};
  for (const char* how : kRows) {
    SCOPED_TRACE(how);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Keys({"3"}));
    if (std::string(how) == "Cancel") {
      const RECT& cancel = kLayout[2].rect;
      ASSERT_TRUE(XDoTool({"mousemove", "--window", m_x_window,
                           std::to_string((cancel.left + cancel.right) / 2),
                           std::to_string((cancel.top + cancel.bottom) / 2), "click", "1"}));
    } else {
      ASSERT_NO_FATAL_FAILURE(Keys({how}));
    }
    ExpectClosedWithZero();
    EXPECT_FALSE(ReadFileText(SettingsFile()).has_value());
  }
}

TEST_F(SetupDialogWineTest, ShowsTheStoredSettingsBroughtIntoRange) {
  {
    std::ofstream file(SettingsFile(), std::ios::binary);
    file << "[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=5000\r\nRendered1=0\r\n";
  }
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(ControlText(FindWindowExA(m_dialog, nullptr, "Edit", nullptr)), "1000");
  EXPECT_EQ(
      SendMessageA(FindWindowExA(m_dialog, nullptr, "Button", "Wire-frame"), BM_GETCHECK, 0, 0),
      BST_CHECKED);
  ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));
  ExpectClosedWithZero();
  EXPECT_EQ(ReadFileText(SettingsFile()).value_or("(no file)"),
            "[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=1000\r\nRendered1=0\r\n");
}

TEST_F(SetupDialogWineTest, AFailedSaveShowsTheErrorAndTheDialogStays) {
  // Folders where the file should be, in the Windows directory and in the user's own folder:
  // neither can be replaced by a file.
  ASSERT_FALSE(UserFolder().empty());
  CreateDirectoryA(UserFolder().c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryA(SettingsFile().c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(UserCopy().c_str(), nullptr));
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Keys({"Return"}));

  const HWND box = WaitForWindow(kDialogClass, kErrorCaption);
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_EQ(ControlText(GetDlgItem(box, kMessageTextId)), "Unable to write to QuarloSS.INI");
  EXPECT_TRUE(IsWindowVisible(m_dialog));
  EXPECT_FALSE(m_process->Wait(0ms).has_value());

  SendMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  EXPECT_TRUE(IsWindowVisible(m_dialog)) << "the dialog stays after the error";
  ASSERT_TRUE(XDoTool({"windowfocus", "--sync", m_x_window}));
  ASSERT_NO_FATAL_FAILURE(Keys({"Escape"}));
  ExpectClosedWithZero();
}

}  // namespace
}  // namespace quarlo::wine
