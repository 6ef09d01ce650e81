// The current user's registry, read from a per-user file in the Windows .reg text syntax: the saver
// asks it whether a screen-saver password is in force. Read-only; nothing here ever writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace quarlo {

using RegistryRoot = std::uint32_t;
// HKEY_CURRENT_USER, the only root the file holds; named apart from <windows.h>'s macro.
inline constexpr RegistryRoot kHkeyCurrentUser = 0x80000001U;

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a whole regular file; nullopt when it is missing, unreadable or not a regular file.
using RegistryFileReader =
    std::function<std::optional<std::string>(const std::filesystem::path& file)>;
[[nodiscard]] std::optional<std::string> ReadRegistryFile(const std::filesystem::path& file);

class TRegistry {
 public:
  // ConfigDirectory() / "user.reg".
  TRegistry();
  // Tests give another file, and may force read failures through the reader.
  explicit TRegistry(std::filesystem::path file, RegistryFileReader reader = ReadRegistryFile);

  // True when the file is readable and holds the key (or one below it); never creates it.
  bool OpenKeyReadOnly(const std::string& key);
  // The value when it exists and is a 32-bit integer; throws ERegistryException otherwise.
  [[nodiscard]] std::int32_t ReadInteger(const std::string& name) const;
  void CloseKey();
  // After OpenKeyReadOnly: the file is there but could not be read or parsed, so what it says is
  // unknown (never on Windows, whose registry answers for itself).
  [[nodiscard]] bool Faulty() const { return m_faulty; }

  RegistryRoot RootKey = kHkeyCurrentUser;

  struct Value {
    std::uint32_t type = 0;  // the Windows type code: 1 string, 3 binary, 4 dword...
    std::string data;        // the bytes as the registry stores them
  };

 private:
  std::filesystem::path m_file;
  RegistryFileReader m_reader;
  bool m_open = false;
  bool m_faulty = false;
  std::map<std::string, Value> m_values;  // the open key's values, by lower-case name
};

}  // namespace quarlo
