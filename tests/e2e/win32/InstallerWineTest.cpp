// QuarloSetup.exe as an administrator runs it silently: the saver and its uninstaller in place, the
// registry entries written, the saver working from where it went, and the uninstaller taking back
// everything, the previous screen saver included.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "WineHarness.h"

namespace quarlo::wine {
namespace {

const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quarlo";
const char* const kDesktopKey = "Control Panel\\Desktop";
const char* const kSaverValue = "SCRNSAVE.EXE";
const char* const kPreviousSaver = "C:\\windows\\system32\\scrnsave.scr";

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

void SetSaver(const std::optional<std::string>& saver) {
  HKEY desktop = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &desktop, nullptr),
            ERROR_SUCCESS);
  if (saver) {
    RegSetValueExA(desktop, kSaverValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(saver->c_str()),
                   static_cast<DWORD>(saver->size() + 1));
  } else {
    RegDeleteValueA(desktop, kSaverValue);
  }
  RegCloseKey(desktop);
}

class InstallerWineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveLeftovers();
    m_user_saver = RegistryString(HKEY_CURRENT_USER, kDesktopKey, kSaverValue);
    SetSaver(kPreviousSaver);
  }

  // What a run that was cut short may have left in the shared prefix.
  static void RemoveLeftovers() {
    DeleteFileA(SystemFile("Quarlo.scr").c_str());
    if (const auto folder = RegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation")) {
      DeleteFileA((*folder + "\\Uninstall.exe").c_str());
      RemoveDirectoryA(folder->c_str());
    }
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY, 0);
  }
  void TearDown() override { SetSaver(m_user_saver); }

  std::optional<std::string> m_user_saver;
};

TEST_F(InstallerWineTest, InstallsRunsAndUninstallsSilently) {
  const std::string saver = SystemFile("Quarlo.scr");

  ChildProcess setup(CommandLine({WindowsPath(Env("QUARLO_SETUP")), "/S"}));
  ASSERT_EQ(setup.Wait(60s), 0u);

  // In place: the very program that was built, and the entries that name it.
  EXPECT_EQ(ReadFileText(saver), ReadFileText(WindowsPath(Env("QUARLO_SCR"))));
  EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kDesktopKey, kSaverValue), saver);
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

}  // namespace
}  // namespace quarlo::wine
