/*
 * Looks up a value in the key that OpenKeyReadOnly loaded into m_values and turns a four-byte
 * dword into an int32. CloseKey empties that map, so later reads throw until another key is
 * opened.
 */
#include "platform/Registry.h"

namespace quarlo {
namespace {

constexpr std::uint32_t kRegDword = 4;

std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::int32_t TRegistry::ReadInteger(const std::string& name) const {
  // With no key open the lookup counts as not found, so the same exception follows.
  const auto found = m_open ? m_values.find(Lowered(name)) : m_values.end();
  if (found == m_values.end()) {
    throw ERegistryException("Failed to get data for '" + name + "'");
  }
  const Value& value = found->second;
  if (value.type != kRegDword) throw ERegistryException("Invalid data type for '" + name + "'");
  // A dword that is not four bytes cannot be read as one.
  if (value.data.size() != 4) throw ERegistryException("Failed to get data for '" + name + "'");
  std::uint32_t number = 0;
  // The bytes are little-endian: walking from the last byte to the first turns 01 00 00 00 into 1.
  for (std::size_t i = 4; i-- > 0;) {
    number = (number << 8U) | static_cast<unsigned char>(value.data[i]);
  }
  return static_cast<std::int32_t>(number);
}

void TRegistry::CloseKey() {
  m_open = false;
  m_values.clear();
}

}  // namespace quarlo
