#include "platform/Registry.h"

#include <windows.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace quarlo {
namespace {

std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

struct KeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using OwnedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

}  // namespace

TRegistry::TRegistry() = default;

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  CloseKey();
  if (RootKey != kHkeyCurrentUser) return false;
  std::string path = key;
  // As the accessor does: a leading backslash names the same key from the root.
  if (path.starts_with('\\')) path.erase(0, 1);
  HKEY raw = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) {
    return false;
  }
  const OwnedKey opened(raw);
  // The key's values as they stand now: the check reads one of them once.
  DWORD count = 0;
  DWORD longest_name = 0;
  DWORD longest_data = 0;
  if (::RegQueryInfoKeyA(opened.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         &longest_name, &longest_data, nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  std::vector<char> name(longest_name + 1);
  std::vector<BYTE> data(longest_data + 1);
  for (DWORD i = 0; i < count; ++i) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD data_size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (::RegEnumValueA(opened.get(), i, name.data(), &name_size, nullptr, &type, data.data(),
                        &data_size) != ERROR_SUCCESS) {
      continue;  // changed meanwhile: that value is as good as missing
    }
    m_values[Lowered(std::string(name.data(), name_size))] =
        Value{type, std::string(reinterpret_cast<const char*>(data.data()), data_size)};
  }
  m_open = true;
  return true;
}

}  // namespace quarlo
