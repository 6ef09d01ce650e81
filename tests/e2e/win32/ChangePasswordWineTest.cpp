// The password change as Windows starts it: Quarlo.scr /a HWND, against Wine's own MPR.DLL and
// against stand-ins in the system folder (loaded instead of Wine's by a per-program override).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "WineHarness.h"

namespace quarlo::wine {
namespace {

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path.starts_with('\\') ? "Z:" + path : path;
}

std::string SystemFile(const char* name) {
  char directory[MAX_PATH];
  const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
  return std::string(directory, length) + "\\" + name;
}

enum class Library { kWines, kRecording, kWithoutFunction, kNone };

// Puts the chosen MPR.DLL in the system folder for the length of a test and gives Wine's back
// afterwards, also after a run that a crash cut short.
class SystemMpr {
 public:
  explicit SystemMpr(Library library) {
    Restore();
    if (library == Library::kWines) return;
    // Wine passes no WINEDLLOVERRIDES to the programs it starts for a Windows program: its
    // per-program setting makes Quarlo.scr load the file rather than Wine's built-in library.
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kOverrideKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
      RegSetValueExA(key, "mpr", 0, REG_SZ, reinterpret_cast<const BYTE*>("native"), 7);
      RegCloseKey(key);
    }
    EXPECT_TRUE(MoveFileA(m_mpr.c_str(), m_saved.c_str()));
    if (library == Library::kNone) return;
    const std::string stand_in = WindowsPath(
        Env(library == Library::kRecording ? "QUARLO_TEST_MPR" : "QUARLO_TEST_MPR_NO_ENTRY"));
    EXPECT_TRUE(CopyFileA(stand_in.c_str(), m_mpr.c_str(), FALSE)) << stand_in;
  }
  ~SystemMpr() { Restore(); }
  SystemMpr(const SystemMpr&) = delete;
  SystemMpr& operator=(const SystemMpr&) = delete;

 private:
  static constexpr const char* kOverrideKey =
      "Software\\Wine\\AppDefaults\\Quarlo.scr\\DllOverrides";

  void Restore() const {
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kOverrideKey, "mpr");
    if (GetFileAttributesA(m_saved.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    DeleteFileA(m_mpr.c_str());
    MoveFileA(m_saved.c_str(), m_mpr.c_str());
  }

  std::string m_mpr = SystemFile("mpr.dll");
  std::string m_saved = SystemFile("mpr.dll.quarlo-test");
};

class ChangePasswordWineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char directory[MAX_PATH];
    GetTempPathA(MAX_PATH, directory);
    m_record = std::string(directory) + "quarlo-mpr-record.txt";
    DeleteFileA(m_record.c_str());
  }
  void TearDown() override { DeleteFileA(m_record.c_str()); }

  // Quarlo.scr with these arguments; its exit code.
  std::optional<DWORD> Run(const std::vector<std::string>& args) {
    std::vector<std::string> command = {WindowsPath(Env("QUARLO_SCR"))};
    command.insert(command.end(), args.begin(), args.end());
    ChildProcess process(CommandLine(command), {"QUARLO_TEST_RECORD=" + m_record});
    return process.Wait();
  }

  [[nodiscard]] std::string Recorded() const { return ReadFileText(m_record).value_or(""); }

  std::string m_record;
};

TEST_F(ChangePasswordWineTest, HandsTheWindowToTheFunction) {
  const struct {
    std::vector<std::string> args;
    const char* recorded;
  } kRows[] = {
      {{"/a", "1234"}, "SCRSAVE,1234,0,0\n"},
      {{"-A", "$4d2"}, "SCRSAVE,1234,0,0\n"},
      {{"anything", "0x80000000"}, "SCRSAVE,2147483648,0,0\n"},
  };
  const SystemMpr mpr(Library::kRecording);
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    DeleteFileA(m_record.c_str());
    EXPECT_EQ(Run(row.args), 0u);
    EXPECT_EQ(Recorded(), row.recorded);
  }
}

TEST_F(ChangePasswordWineTest, WithoutTheFunctionOrTheLibraryNothingHappens) {
  for (const Library library : {Library::kWithoutFunction, Library::kNone}) {
    const SystemMpr mpr(library);
    // The empty handle is never converted: no error.
    EXPECT_EQ(Run({"/a"}), 0u);
    EXPECT_EQ(Run({"/a", "1234"}), 0u);
    EXPECT_EQ(Recorded(), "");
  }
}

TEST_F(ChangePasswordWineTest, WinesOwnLibrary) {
  const SystemMpr mpr(Library::kWines);
  EXPECT_EQ(Run({"/a", "1234"}), 0u);

  // The function is there, so the missing handle is converted and fails.
  std::vector<std::string> command = {WindowsPath(Env("QUARLO_SCR")), "/a"};
  ChildProcess process(CommandLine(command));
  const HWND box = WaitForWindow("#32770", "Application Error");
  ASSERT_NE(box, nullptr) << "no error box";
  char text[256] = {};
  SendMessageA(GetDlgItem(box, 0xFFFF), WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "'' is not a valid integer value");
  SendMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(process.Wait(), 1u);
}

}  // namespace
}  // namespace quarlo::wine
