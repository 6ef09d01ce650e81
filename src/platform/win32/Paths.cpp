/*
 * Finds the folders the Windows build uses: the Windows directory, the local application data
 * folder joined with "Quarlo", and the executable's folder. Each returns an empty path when its
 * call fails or the text would not fit MAX_PATH.
 */
#include "platform/win32/Paths.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/Paths.h"

namespace quarlo {

std::filesystem::path WindowsDirectory() {
  char buffer[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryA(buffer, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
  // more means the text was cut.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::filesystem::path(std::string(buffer, length));
}

std::filesystem::path PerUserDirectory() {
  char buffer[MAX_PATH];
  if (::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer) !=
      S_OK) {
    return {};
  }
  return std::filesystem::path(buffer) / "Quarlo";
}

// The settings file resolves to the Windows directory, as a bare profile-file name does there.
std::filesystem::path ConfigDirectory() { return WindowsDirectory(); }

// The Windows directory already exists, so nothing is created.
std::filesystem::path EnsureConfigDirectory() { return WindowsDirectory(); }

std::filesystem::path ExecutableDirectory() {
  char buffer[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // GetModuleFileNameA returns MAX_PATH when it had to truncate the name.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::filesystem::path(std::string(buffer, length)).parent_path();
}

}  // namespace quarlo
