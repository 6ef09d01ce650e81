/*
 * Reads and replaces whole files for the settings layer. Win32FileSystem reads a plain disk file
 * of at most 64 MiB in 64 KiB pieces, and replaces a file by writing a temporary file in the same
 * folder, flushing it and moving it over the target. PerUserFallbackFileSystem wraps another
 * IniFileSystem: for a file whose folder is the shared directory, reads take the user's copy first
 * and the shared file only while no copy exists, and writes go to the shared file until it fails
 * or a copy exists. DefaultIniFileSystem builds the pair once, the Windows directory as shared and
 * the per-user folder as user.
 */
#include "platform/win32/Files.h"

#include <windows.h>
// <windows.h> renames ReplaceFile to ReplaceFileA; ours is the profile file's seam.
#undef ReplaceFile

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "platform/win32/OwnedHandle.h"
#include "platform/win32/Paths.h"

namespace quarlo {
namespace {

// A settings file is small; a huge one is a mistake, not something to load.
constexpr LONGLONG kMaxFileSize = LONGLONG{64} << 20;

// Each WriteFile call gets at most 1 MiB, so the size always fits a DWORD; a call that writes
// nothing ends the loop with false instead of spinning.
bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Case and separators as Windows compares folder names.
bool SameDirectory(const std::filesystem::path& a, const std::filesystem::path& b) {
  // lexically_normal removes "." parts and doubled separators before the texts are compared.
  std::string left = a.lexically_normal().string();
  std::string right = b.lexically_normal().string();
  for (std::string* text : {&left, &right}) {
    while (text->size() > 3 && (text->back() == '\\' || text->back() == '/')) text->pop_back();
    for (char& c : *text) {
      if (c == '/') c = '\\';
      // Only ASCII letters are folded; any other byte must match exactly.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return left == right;
}

}  // namespace

IniFileSystem::ReadResult Win32FileSystem::ReadFile(const std::filesystem::path& path,
                                                    std::string& bytes) {
  bytes.clear();
  // Read, write and delete sharing lets the file be read while another process has it open or is
  // replacing it.
  const OwnedHandle file = Owned(::CreateFileA(
      path.string().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file == nullptr) {
    const DWORD error = ::GetLastError();
    // Only a missing file or folder is kMissing; anything else, such as a denied access, is
    // kFailed, which the fallback layer does not read past.
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return missing ? ReadResult::kMissing : ReadResult::kFailed;
  }
  // Only a plain file on a disk: no device, pipe or folder.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return ReadResult::kFailed;
  }
  LARGE_INTEGER size{};
  // The size is checked up front and again while reading, since the file may grow between the two.
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxFileSize) {
    return ReadResult::kFailed;
  }
  std::array<char, 65536> buffer{};
  for (;;) {
    DWORD count = 0;
    if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count,
                    nullptr)) {
      return ReadResult::kFailed;
    }
    // A successful read of zero bytes is the end of the file.
    if (count == 0) return ReadResult::kRead;
    bytes.append(buffer.data(), count);
    if (static_cast<LONGLONG>(bytes.size()) > kMaxFileSize) return ReadResult::kFailed;
  }
}

bool Win32FileSystem::ReplaceFile(const std::filesystem::path& path, std::string_view bytes) {
  const std::string target = path.string();
  const std::string directory = path.parent_path().string();
  // A path with no folder, such as a bare "settings.ini", gets its temporary file in the current
  // folder, ".".
  char temporary[MAX_PATH];
  // A unique new file beside the old one, so the move stays on one volume.
  if (::GetTempFileNameA(directory.empty() ? "." : directory.c_str(), "qss", 0, temporary) == 0) {
    return false;
  }
  bool written = false;
  {
    // CREATE_ALWAYS truncates the empty file GetTempFileNameA made; no sharing keeps other
    // processes out while it is written.
    const OwnedHandle file = Owned(::CreateFileA(temporary, GENERIC_WRITE, 0, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The data is flushed before the move so the name never points at unwritten contents; the
    // block closes the unshared handle before MoveFileExA renames the file.
    written = file != nullptr && WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
  }
  // Write-through makes the move return only once it is on disk; on any failure the old file stays
  // untouched and the temporary is deleted.
  if (written && ::MoveFileExA(temporary, target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  ::DeleteFileA(temporary);
  return false;
}

PerUserFallbackFileSystem::PerUserFallbackFileSystem(IniFileSystem& files,
                                                     std::filesystem::path shared_directory,
                                                     std::filesystem::path user_directory)
    : m_files(files),
      m_shared_directory(std::move(shared_directory)),
      m_user_directory(std::move(user_directory)) {}

// With shared directory C:\Windows, "C:\WINDOWS\settings.ini" maps to the user directory joined
// with "settings.ini"; a file in any other folder maps to an empty path.
std::filesystem::path PerUserFallbackFileSystem::UserCopy(const std::filesystem::path& path) const {
  // Either folder unknown turns the fallback off, and every file passes straight through.
  if (m_shared_directory.empty() || m_user_directory.empty()) return {};
  if (!SameDirectory(path.parent_path(), m_shared_directory)) return {};
  return m_user_directory / path.filename();
}

IniFileSystem::ReadResult PerUserFallbackFileSystem::ReadFile(const std::filesystem::path& path,
                                                              std::string& bytes) {
  if (const std::filesystem::path copy = UserCopy(path); !copy.empty()) {
    const ReadResult result = m_files.ReadFile(copy, bytes);
    // A copy that exists but cannot be read gives kFailed rather than the shared file's contents.
    if (result != ReadResult::kMissing) return result;
  }
  return m_files.ReadFile(path, bytes);
}

bool PerUserFallbackFileSystem::ReplaceFile(const std::filesystem::path& path,
                                            std::string_view bytes) {
  const std::filesystem::path copy = UserCopy(path);
  if (copy.empty()) return m_files.ReplaceFile(path, bytes);
  std::string existing;
  // Any result but kMissing, a failed read included, counts as an existing copy, so writes keep
  // going to it.
  const bool has_copy = m_files.ReadFile(copy, existing) != ReadResult::kMissing;
  // Without a copy the shared file is tried first; only its failure creates the user's copy.
  if (!has_copy && m_files.ReplaceFile(path, bytes)) return true;
  std::error_code error;
  // The error is not checked: if the folder cannot be made, the ReplaceFile below fails and
  // reports it.
  std::filesystem::create_directories(m_user_directory, error);
  return m_files.ReplaceFile(copy, bytes);
}

IniFileSystem& DefaultIniFileSystem() {
  // Both are built once, on the first call; files is constructed before settings, which refers to
  // it, and so outlives it.
  static Win32FileSystem files;
  static PerUserFallbackFileSystem settings(files, WindowsDirectory(), PerUserDirectory());
  return settings;
}

}  // namespace quarlo
