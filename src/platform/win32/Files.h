// Whole files on Windows: read at once, replaced atomically (a temporary file beside the old one,
// flushed, then MoveFileExA with replace and write-through), and the settings file's fall-back to
// a per-user copy when the Windows directory will not take it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

namespace quarlo {

class Win32FileSystem : public IniFileSystem {
 public:
  ReadResult ReadFile(const std::filesystem::path& path, std::string& bytes) override;
  bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes) override;
};

// A standard user may not write the Windows directory, and a 64-bit program gets no file
// virtualisation there. So, as that virtualisation does for older programs: a file of the shared
// folder that cannot be replaced is written to the user's own folder instead, and from then on the
// user's copy is the one read and written. Files elsewhere pass straight through.
class PerUserFallbackFileSystem : public IniFileSystem {
 public:
  PerUserFallbackFileSystem(IniFileSystem& files, std::filesystem::path shared_directory,
                            std::filesystem::path user_directory);

  ReadResult ReadFile(const std::filesystem::path& path, std::string& bytes) override;
  bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes) override;

  // Where the user's copy of a shared file is; empty for any other file.
  [[nodiscard]] std::filesystem::path UserCopy(const std::filesystem::path& path) const;

 private:
  IniFileSystem& m_files;
  std::filesystem::path m_shared_directory;
  std::filesystem::path m_user_directory;
};

}  // namespace quarlo
