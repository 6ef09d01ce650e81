// Text rules that ignore the locale, shared by the profile file, the registry file and the command
// line: ASCII case only, blanks trimmed from a given set.
#pragma once

#include <string>
#include <string_view>

namespace quarlo {

[[nodiscard]] constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
[[nodiscard]] constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// a..z to A..Z; every other byte unchanged.
[[nodiscard]] std::string AsciiUpperCase(std::string_view text);
// A..Z to a..z; every other byte unchanged.
[[nodiscard]] std::string AsciiLowerCase(std::string_view text);
// Equal but for ASCII case.
[[nodiscard]] bool SameTextAscii(std::string_view a, std::string_view b);
[[nodiscard]] bool StartsWithAscii(std::string_view text, std::string_view prefix);
// text without the leading and trailing characters found in blanks.
[[nodiscard]] std::string_view Trim(std::string_view text, std::string_view blanks);

}  // namespace quarlo
