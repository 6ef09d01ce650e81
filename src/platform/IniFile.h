// Our reader and writer of profile files ("INI" files) with the Windows rules: names matched
// without regard to ASCII case, blanks trimmed, CR LF line ends, every write persisted at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarlo {

// A profile file that could not be written; the message names the file as the caller gave it.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a profile file needs of the file system, so that the text rules stay the same on every
// platform and tests can make either step fail.
class IniFileSystem {
 public:
  enum class ReadResult { kRead, kMissing, kFailed };

  virtual ~IniFileSystem() = default;
  // The whole file; kMissing when there is none, kFailed when it cannot be read or is no regular
  // file (without ever blocking on one).
  virtual ReadResult ReadFile(const std::filesystem::path& path, std::string& bytes) = 0;
  // Replaces the file with bytes at once, keeping its permissions (owner-only for a new one), so a
  // crash never leaves half a file; false, with the file as it was, when it cannot.
  virtual bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes) = 0;
};

// The process-wide instance that calls the operating system.
[[nodiscard]] IniFileSystem& DefaultIniFileSystem();

// A profile file by path. Nothing is cached: every read loads the file, every write replaces it
// whole.
class TIniFile {
 public:
  // Touches nothing on disk. display_name is what error messages show; the file name by default.
  explicit TIniFile(std::filesystem::path path, std::string display_name = {},
                    IniFileSystem& file_system = DefaultIniFileSystem());

  // The value with its surrounding blanks (and one pair of matching quotes) removed; the default
  // when the file, section or key is missing or the file cannot be read.
  [[nodiscard]] std::string ReadString(std::string_view section, std::string_view ident,
                                       std::string_view default_value) const;
  // Decimal or hexadecimal ("$", "x", "0x", either case) fitting 32 bits; otherwise the default.
  [[nodiscard]] std::int32_t ReadInteger(std::string_view section, std::string_view ident,
                                         std::int32_t default_value) const;
  // An integer other than 0 is true; a text that is no integer gives the default.
  [[nodiscard]] bool ReadBool(std::string_view section, std::string_view ident,
                              bool default_value) const;

  // Replaces the key's value in place or adds the key (and section); every other line keeps its
  // bytes. Throws EIniFileException "Unable to write to <display name>" and leaves the file as it
  // was when it cannot. Names and values are single-line; an ident holds no "=".
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value);
  // Written as "1" or "0".
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  [[nodiscard]] const std::filesystem::path& FileName() const { return m_path; }

 private:
  [[noreturn]] void ThrowUnableToWrite() const;

  std::filesystem::path m_path;
  std::string m_display_name;
  IniFileSystem* m_file_system;
};

}  // namespace quarlo
