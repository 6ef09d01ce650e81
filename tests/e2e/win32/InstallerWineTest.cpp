// QuarloSetup.exe as an administrator runs it silently: the saver and its uninstaller in place, the
// registry entries written, Windows told of the new screen saver, the saver working from where it
// went, and the uninstaller taking back everything, the previous screen saver included; the choice
// made for the user named on the command line; a saver in use replaced at the next start.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "WineHarness.h"

namespace quarlo::wine {
namespace {

const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quarlo";
const char* const kDesktopKey = "Control Panel\\Desktop";
const char* const kSaverValue = "SCRNSAVE.EXE";
const char* const kPreviousSaver = "C:\\windows\\system32\\scrnsave.scr";
// Another account's settings, as an elevated install sees the user's who started it.
const char* const kOtherUser = "S-1-5-21-1004336348-1177238915-682003330-1001";
const char* const kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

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

std::string WindowsFile(const char* name) {
  char directory[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(directory, MAX_PATH);
  return std::string(directory, length) + "\\" + name;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A string value of the 64-bit registry view; nullopt when the key or value is missing.
std::optional<std::string> RegistryString(HKEY root, const char* key, const char* value) {
  char data[1024] = {};
  DWORD size = sizeof(data);
  if (RegGetValueA(root, key, value, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::string(data);
}

bool KeyExists(HKEY root, const char* key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(opened);
  return true;
}

void SetString(HKEY root, const std::string& key, const char* value,
               const std::optional<std::string>& data) {
  HKEY opened = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
      ERROR_SUCCESS);
  if (data) {
    RegSetValueExA(opened, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data->c_str()),
                   static_cast<DWORD>(data->size() + 1));
  } else {
    RegDeleteValueA(opened, value);
  }
  RegCloseKey(opened);
}

void SetSaver(const std::optional<std::string>& saver) {
  SetString(HKEY_CURRENT_USER, kDesktopKey, kSaverValue, saver);
}

std::string OtherUserDesktop() { return std::string(kOtherUser) + "\\" + kDesktopKey; }

// A hidden top-level window that counts the broadcasts of a changed screen-saver setting.
class SettingWatcher {
 public:
  SettingWatcher() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "QuarloSettingWatcher";
    RegisterClassA(&window_class);
    m_window = CreateWindowExA(0, window_class.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10,
                               nullptr, nullptr, window_class.hInstance, nullptr);
    s_count = 0;
  }
  ~SettingWatcher() { DestroyWindow(m_window); }
  SettingWatcher(const SettingWatcher&) = delete;
  SettingWatcher& operator=(const SettingWatcher&) = delete;

  [[nodiscard]] bool Ok() const { return m_window != nullptr; }
  [[nodiscard]] static int Count() { return s_count; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETTINGCHANGE && wparam == SPI_SETSCREENSAVEACTIVE) ++s_count;
    return DefWindowProcA(window, message, wparam, lparam);
  }

  HWND m_window = nullptr;
  static inline int s_count = 0;
};

class InstallerWineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveLeftovers();
    m_user_saver = RegistryString(HKEY_CURRENT_USER, kDesktopKey, kSaverValue);
    SetSaver(kPreviousSaver);
    SetString(HKEY_CURRENT_USER, kDesktopKey, "ScreenSaveActive", "0");
  }

  // What a run that was cut short may have left in the shared prefix.
  static void RemoveLeftovers() {
    DeleteFileA(SystemFile("Quarlo.scr").c_str());
    if (const auto folder = RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation")) {
      DeleteFileA((*folder + "\\Uninstall.exe").c_str());
      RemoveDirectoryA(folder->c_str());
    }
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY, 0);
    DeleteFileA(SystemFile("Quarlo.scr.new").c_str());
    // Wine would carry out a rename left for the next start when the prefix next starts.
    HKEY session = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                      &session) == ERROR_SUCCESS) {
      RegDeleteValueA(session, "PendingFileRenameOperations");
      RegCloseKey(session);
    }
    RegDeleteTreeA(HKEY_USERS, kOtherUser);
  }
  void TearDown() override {
    SetSaver(m_user_saver);
    RemoveLeftovers();
  }

  // Runs the uninstaller as the uninstall entry says, until it has removed the program folder.
  static void Uninstall() {
    const std::optional<std::string> folder =
        RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation");
    const std::optional<std::string> quiet =
        RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString");
    ASSERT_TRUE(folder.has_value() && quiet.has_value());
    ChildProcess uninstall(*quiet);
    ASSERT_TRUE(uninstall.Started());
    EXPECT_TRUE(WaitUntil([&] { return !Exists(*folder); }, 60s)) << "the program folder stays";
    EXPECT_TRUE(WaitUntil([&] { return !KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey); }, 60s));
  }

  std::optional<std::string> m_user_saver;
};

TEST_F(InstallerWineTest, InstallsRunsAndUninstallsSilently) {
  const std::string saver = SystemFile("Quarlo.scr");

  const SettingWatcher watcher;
  ASSERT_TRUE(watcher.Ok());
  ChildProcess setup(CommandLine({WindowsPath(Env("QUARLO_SETUP")), "/S"}));
  ASSERT_EQ(setup.Wait(60s), 0u);

  // In place: the very program that was built, and the entries that name it.
  EXPECT_EQ(ReadFileText(saver), ReadFileText(WindowsPath(Env("QUARLO_SCR"))));
  EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kDesktopKey, kSaverValue), saver);
  // Windows was told, and every window heard it.
  EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kDesktopKey, "ScreenSaveActive"), "1");
  EXPECT_TRUE(WaitUntil([] { return SettingWatcher::Count() > 0; }, 10s)) << "no broadcast";
  EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"),
            "Quarlo screen saver");
  EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayIcon"), saver);
  const std::optional<std::string> folder =
      RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation");
  ASSERT_TRUE(folder.has_value());
  const std::string uninstaller = *folder + "\\Uninstall.exe";
  EXPECT_TRUE(Exists(uninstaller));
  EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"),
            "\"" + uninstaller + "\"");
  const std::optional<std::string> quiet =
      RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString");
  EXPECT_EQ(quiet, "\"" + uninstaller + "\" /S");

  // The installed saver works: its setup dialog opens, and OK keeps the settings.
  {
    ChildProcess configure(CommandLine({saver, "/c"}));
    const HWND dialog = WaitForWindow("#32770", "Quarlo Setup");
    ASSERT_NE(dialog, nullptr);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(configure.Wait(), 0u);
    EXPECT_TRUE(Exists(WindowsFile("QuarloSS.INI")));
  }

  // The uninstaller works on from a copy of itself: wait until it is done.
  ASSERT_TRUE(quiet.has_value());
  ChildProcess uninstall(*quiet);
  ASSERT_TRUE(uninstall.Started());
  EXPECT_TRUE(WaitUntil([&] { return !Exists(*folder); }, 60s)) << "the program folder stays";
  EXPECT_FALSE(Exists(saver));
  EXPECT_FALSE(Exists(WindowsFile("QuarloSS.INI")));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kDesktopKey, kSaverValue), kPreviousSaver)
      << "the previous screen saver is back";
}

TEST_F(InstallerWineTest, ChoosesAndGivesBackTheSaverOfTheUserNamedOnItsCommandLine) {
  const std::string saver = SystemFile("Quarlo.scr");
  SetString(HKEY_USERS, OtherUserDesktop(), kSaverValue, "C:\\windows\\system32\\other.scr");

  ChildProcess setup(
      CommandLine({WindowsPath(Env("QUARLO_SETUP")), "/S", std::string("/USERSID=") + kOtherUser}));
  ASSERT_EQ(setup.Wait(60s), 0u);
  EXPECT_EQ(RegistryString(HKEY_USERS, OtherUserDesktop().c_str(), kSaverValue), saver);
  EXPECT_EQ(RegistryString(HKEY_USERS, OtherUserDesktop().c_str(), "ScreenSaveActive"), "1");
  EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kDesktopKey, kSaverValue), kPreviousSaver)
      << "the administrator's own choice stays";
  EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kDesktopKey, "ScreenSaveActive"), "0");

  Uninstall();
  EXPECT_EQ(RegistryString(HKEY_USERS, OtherUserDesktop().c_str(), kSaverValue),
            "C:\\windows\\system32\\other.scr");
  EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kDesktopKey, kSaverValue), kPreviousSaver);
}

TEST_F(InstallerWineTest, ASaverInUseIsReplacedAtTheNextStartWithoutAQuestion) {
  const std::string saver = SystemFile("Quarlo.scr");
  {
    std::FILE* old = std::fopen(saver.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs("the running saver", old);
    std::fclose(old);
  }
  // Held as Windows holds a running program: no one may write it.
  const HANDLE held = CreateFileA(saver.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  ChildProcess setup(CommandLine({WindowsPath(Env("QUARLO_SETUP")), "/S"}));
  const std::optional<DWORD> code = setup.Wait(60s);
  CloseHandle(held);
  ASSERT_TRUE(code.has_value()) << "the installer waits for an answer";
  EXPECT_EQ(*code, 0u);
  EXPECT_EQ(ReadFileText(saver), "the running saver");
  EXPECT_EQ(ReadFileText(saver + ".new"), ReadFileText(WindowsPath(Env("QUARLO_SCR"))));
  HKEY session = nullptr;
  ASSERT_EQ(
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ | KEY_WOW64_64KEY, &session),
      ERROR_SUCCESS);
  char pending[4096] = {};
  DWORD size = sizeof(pending);
  const LSTATUS read = RegQueryValueExA(session, "PendingFileRenameOperations", nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(pending), &size);
  RegCloseKey(session);
  ASSERT_EQ(read, ERROR_SUCCESS) << "no rename at the next start";
  // Pairs of names, each ending in a NUL: the new file, then the one it replaces.
  const std::string renames(pending, size);
  EXPECT_NE(renames.find("Quarlo.scr.new"), std::string::npos);
  Uninstall();
}

}  // namespace
}  // namespace quarlo::wine
