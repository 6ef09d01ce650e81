/*
 * Exercises the Windows platform layer against the real system. It covers writing whole files, the
 * per-user fallback for the settings file, the system directories, the named semaphore by which a
 * second instance finds the first (including waiting for a preview to end), loading modules from
 * the system directory, and reading DWORD values from the registry. The fixtures build a temporary
 * folder or registry key per test and remove it afterwards. ReadOnlyShared stands between TIniFile
 * and the real file system to refuse writes in one folder.
 */
#include <gtest/gtest.h>
#include <windows.h>
#undef ReplaceFile  // <windows.h>'s macro; ours is the profile file's seam

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Components.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/win32/Files.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Semaphore.h"

namespace quarlo {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class Win32Files : public testing::Test {
 protected:
  void SetUp() override {
    // A random number in the folder name keeps runs that share a temp directory apart. "shared"
    // plays the Windows directory and "user" the user's profile.
    m_dir = fs::temp_directory_path() / ("quarlo-win32-" + std::to_string(std::random_device{}()));
    fs::create_directories(m_dir / "shared");
    fs::create_directories(m_dir / "user");
  }
  // Resets the INI's attributes before remove_all. When no such file exists, the call just fails
  // and nothing changes.
  void TearDown() override {
    ::SetFileAttributesA((m_dir / "shared" / "QuarloSS.INI").string().c_str(),
                         FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(m_dir);
  }
  // Reads in binary, so "\r\n" is compared byte for byte. A file that does not open gives "".
  static std::string Get(const fs::path& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return content.str();
  }
  // Binary mode keeps "\r\n" as written, without newline translation.
  static void Put(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  fs::path m_dir;
};

TEST_F(Win32Files, ReadsAndReplacesWholeFilesLeavingNothingBeside) {
  Win32FileSystem files;
  const fs::path file = m_dir / "shared" / "QuarloSS.INI";
  std::string bytes = "left over";
  // A missing file must also clear the buffer: "left over" comes back empty.
  EXPECT_EQ(files.ReadFile(file, bytes), IniFileSystem::ReadResult::kMissing);
  EXPECT_EQ(bytes, "");
  ASSERT_TRUE(files.ReplaceFile(file, "[S]\r\nK=1\r\n"));
  // The second replace meets an existing file and must overwrite it.
  ASSERT_TRUE(files.ReplaceFile(file, "[S]\r\nK=2\r\n"));
  EXPECT_EQ(files.ReadFile(file, bytes), IniFileSystem::ReadResult::kRead);
  EXPECT_EQ(bytes, "[S]\r\nK=2\r\n");
  // Exactly one entry after two replaces: any temporary file used on the way must be gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "shared"), fs::directory_iterator()), 1);
  // A folder where the file should be is no file: not read, not replaced.
  EXPECT_EQ(files.ReadFile(m_dir / "shared", bytes), IniFileSystem::ReadResult::kFailed);
  EXPECT_FALSE(files.ReplaceFile(m_dir / "user", "x"));
  // A missing parent folder is not created, so the replace fails.
  EXPECT_FALSE(files.ReplaceFile(m_dir / "missing" / "QuarloSS.INI", "x"));
}

// Stands for a Windows directory that a standard user may read but not write.
class ReadOnlyShared : public IniFileSystem {
 public:
  explicit ReadOnlyShared(fs::path shared) : m_shared(std::move(shared)) {}
  // Reads always pass through to the real file system.
  ReadResult ReadFile(const fs::path& path, std::string& bytes) override {
    return m_files.ReadFile(path, bytes);
  }
  bool ReplaceFile(const fs::path& path, std::string_view bytes) override {
    // Only files directly in the shared folder are refused. The comparison is on the exact parent
    // path.
    if (path.parent_path() == m_shared) return false;
    return m_files.ReplaceFile(path, bytes);
  }

 private:
  fs::path m_shared;
  Win32FileSystem m_files;
};

TEST_F(Win32Files, SettingsGoToAPerUserCopyWhenTheWindowsDirectoryRefuses) {
  ReadOnlyShared shared_refuses(m_dir / "shared");
  // The wrapped system refuses the shared folder, so writes there must fall back to a copy under
  // user/Quarlo. That folder does not exist yet, since SetUp made only user.
  PerUserFallbackFileSystem files(shared_refuses, m_dir / "shared", m_dir / "user" / "Quarlo");
  const fs::path shared = m_dir / "shared" / "QuarloSS.INI";
  const fs::path copy = m_dir / "user" / "Quarlo" / "QuarloSS.INI";
  // UserCopy maps a file in the shared folder to the same name in the per-user folder. Any other
  // file maps to the empty path.
  EXPECT_EQ(files.UserCopy(shared), copy);
  EXPECT_EQ(files.UserCopy(m_dir / "elsewhere.ini"), fs::path());
  Put(shared, "[S]\r\nK=1\r\n");

  // Read from the shared file until the user has a copy; then from the copy.
  TIniFile file(shared, "QuarloSS.INI", files);
  // No copy exists yet, so the value comes from the shared file.
  EXPECT_EQ(file.ReadInteger("S", "K", 0), 1);
  // The shared file refuses this write. It therefore lands in the copy, and the next read already
  // sees 12.
  file.WriteInteger("S", "K", 12);
  EXPECT_EQ(file.ReadInteger("S", "K", 0), 12);
  EXPECT_EQ(Get(shared), "[S]\r\nK=1\r\n");
  EXPECT_EQ(Get(copy), "[S]\r\nK=12\r\n");
  // Once the copy exists, later writes go to it directly.
  file.WriteInteger("S", "K", 13);
  EXPECT_EQ(Get(copy), "[S]\r\nK=13\r\n");
}

TEST_F(Win32Files, SettingsStayInTheWindowsDirectoryWhenItCanBeWritten) {
  Win32FileSystem plain;
  PerUserFallbackFileSystem files(plain, m_dir / "shared", m_dir / "user" / "Quarlo");
  TIniFile file(m_dir / "shared" / "QuarloSS.INI", "QuarloSS.INI", files);
  file.WriteInteger("S", "K", 5);
  EXPECT_EQ(Get(m_dir / "shared" / "QuarloSS.INI"), "[S]\r\nK=5\r\n");
  // When the shared folder takes the write, no per-user folder is created.
  EXPECT_FALSE(fs::exists(m_dir / "user" / "Quarlo"));
}

TEST(Win32Paths, SettingsLiveInTheWindowsDirectory) {
  char windows[MAX_PATH];
  ASSERT_GT(::GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  EXPECT_EQ(WindowsDirectory(), fs::path(windows));
  EXPECT_EQ(PerUserDirectory().filename(), "Quarlo");
}

TEST(Win32Semaphore, ASecondInstanceFindsTheFirstUntilItCloses) {
  // The process id in the name keeps concurrent runs from finding each other's semaphore.
  const std::string name = "QuarloTestSemaphore" + std::to_string(::GetCurrentProcessId());
  SaverSemaphore first(name);
  SaverSemaphore second(name);
  EXPECT_EQ(first.Acquire(), LockResult::Acquired);
  EXPECT_EQ(second.Acquire(), LockResult::AlreadyRunning);
  // A refused Acquire leaves the second object holding nothing.
  EXPECT_FALSE(second.Held());
  first.Close();
  // After Close the name is free again, so the same object that was refused now gets it.
  EXPECT_EQ(second.Acquire(), LockResult::Acquired);
}

// A newcomer that may wait for a preview: it waits out a preview that ends, but not one that stays,
// nor any other holder, which it never waits for, ending or not.
TEST(Win32Semaphore, ARunOrSetupDialogWaitsOnlyForAPreviewThatEnds) {
  // Each row gives a holder, whether it is a preview, how long it lasts, and what a newcomer
  // waiting for a preview must get.
  const struct {
    const char* name;
    bool holder_is_preview;
    DWORD holder_lasts_ms;  // 0: the holder stays
    LockResult newcomer;
  } kCases[] = {
      {"a preview that ends", true, 300, LockResult::Acquired},
      {"a preview that stays", true, 0, LockResult::AlreadyRunning},
      {"a run that ends", false, 300, LockResult::AlreadyRunning},
      {"a run that stays", false, 0, LockResult::AlreadyRunning},
  };
  int round = 0;
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    // The round number gives every case a semaphore of its own, so a holder left from one case
    // cannot decide the next.
    const std::string name = "QuarloTestHandOver" + std::to_string(::GetCurrentProcessId()) + "_" +
                             std::to_string(++round);
    SaverSemaphore holder(name);
    ASSERT_EQ(holder.Acquire(test.holder_is_preview), LockResult::Acquired);
    std::thread ending;
    // A holder that ends is closed by a thread while the newcomer is already waiting.
    if (test.holder_lasts_ms != 0) {
      ending = std::thread([&holder, &test] {
        ::Sleep(test.holder_lasts_ms);
        holder.Close();
      });
    }
    SaverSemaphore newcomer(name);
    // Holders that end close after 300 ms, well inside the 10000 ms wait. Holders that stay get
    // only 200 ms, so a waiting newcomer gives up as AlreadyRunning.
    EXPECT_EQ(newcomer.AcquireAfterPreview(test.holder_lasts_ms != 0 ? 10000 : 200), test.newcomer);
    EXPECT_EQ(newcomer.Held(), test.newcomer == LockResult::Acquired);
    // The thread closes holder, so it is joined before holder.Held() is read.
    if (ending.joinable()) ending.join();
    // Another preview never waits, and the probe left the preview's mark as it was.
    if (holder.Held()) {
      SaverSemaphore other(name);
      // Neither a second preview nor a zero-length wait gets past a holding preview.
      EXPECT_EQ(other.Acquire(true), LockResult::AlreadyRunning);
      EXPECT_EQ(other.AcquireAfterPreview(0), LockResult::AlreadyRunning);
    }
  }
}

TEST(Win32Components, LoadsFromTheSystemDirectoryAndFindsEntryPoints) {
  const std::string directory = ComponentSystemDirectory();
  char system[MAX_PATH];
  ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
  EXPECT_EQ(directory, system);
  // Loads by full path under the system directory, joined with kPathDelimiter.
  const ModuleHandle module = LoadModule(directory + kPathDelimiter + "kernel32.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_NE(ModuleEntry(module, "GetTickCount"), nullptr);
  EXPECT_EQ(ModuleEntry(module, "NoSuchEntryPoint"), nullptr);
  UnloadModule(module);
  EXPECT_EQ(LoadModule(directory + kPathDelimiter + "NOSUCH.CPL"), nullptr);
  // A null module yields no entry point.
  EXPECT_EQ(ModuleEntry(nullptr, "GetTickCount"), nullptr);
}

// Values of every type under a key of the test's own, removed afterwards.
class Win32Registry : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs on separate keys under HKEY_CURRENT_USER.
    m_key = "Software\\QuarloTest" + std::to_string(::GetCurrentProcessId());
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    const DWORD zero = 0;
    const char text[] = "1";
    // These are the same four bytes a DWORD of 1 holds in little-endian order. Stored as
    // REG_BINARY, they must still be refused, by type rather than by content.
    const BYTE bytes[] = {1, 0, 0, 0};
    ::RegSetValueExA(key, "DwordOne", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    ::RegSetValueExA(key, "DwordZero", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
    ::RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    ::RegSetValueExA(key, "Bytes", 0, REG_BINARY, bytes, sizeof bytes);
    ::RegCloseKey(key);
  }
  void TearDown() override { ::RegDeleteKeyA(HKEY_CURRENT_USER, m_key.c_str()); }

  std::string m_key;
};

// Turns a number or an ERegistryException message into one string, so a single table can hold both
// outcomes.
std::string ReadError(const TRegistry& registry, const std::string& name) {
  try {
    return std::to_string(registry.ReadInteger(name));
  } catch (const ERegistryException& error) {
    return error.what();
  }
}

TEST_F(Win32Registry, ReadsDwordsOnlyAndNeverCreatesAKey) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(m_key));
  // "dwordzero" finds "DwordZero": registry value names are not case-sensitive.
  const std::map<std::string, std::string> expected = {
      {"DwordOne", "1"},
      {"dwordzero", "0"},
      {"Text", "Invalid data type for 'Text'"},
      {"Bytes", "Invalid data type for 'Bytes'"},
      {"Missing", "Failed to get data for 'Missing'"},
  };
  for (const auto& [name, result] : expected) EXPECT_EQ(ReadError(registry, name), result) << name;
  // A leading backslash on the key path is accepted.
  EXPECT_TRUE(registry.OpenKeyReadOnly("\\" + m_key));
  EXPECT_FALSE(registry.OpenKeyReadOnly(m_key + "\\Missing"));
  HKEY key = nullptr;
  EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, (m_key + "\\Missing").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
}

}  // namespace
}  // namespace quarlo
