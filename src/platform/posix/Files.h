// Whole files on POSIX: read without blocking on anything but a regular file, replaced atomically
// (temporary file beside it, fsync, rename; through symbolic links, which stay). Each system call
// goes through a virtual member so that tests can make any of them fail.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

struct stat;

namespace quarlo {

class PosixFileSystem : public IniFileSystem {
 public:
  ReadResult ReadFile(const std::filesystem::path& path, std::string& bytes) override;
  // kFailed as well for a file larger than max_size.
  ReadResult ReadFile(const std::filesystem::path& path, std::string& bytes, std::size_t max_size);
  bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes) override;

  // Each behaves as its POSIX namesake (-1 and errno on failure).
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, std::size_t count);
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count);
  virtual int Fstat(int fd, struct stat* status);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
};

// The process-wide instance, the same as DefaultIniFileSystem().
[[nodiscard]] PosixFileSystem& DefaultPosixFileSystem();

}  // namespace quarlo
