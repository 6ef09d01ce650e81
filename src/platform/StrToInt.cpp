/*
 * Parses Pascal-style integer text in one pass: spaces, sign, an optional hex mark, then digits
 * accumulated in 64 bits against a limit set by base and sign. StrToInt wraps the result and turns
 * failure into EConvertError.
 */
#include "platform/StrToInt.h"

namespace quarlo {
namespace {

constexpr std::uint64_t kMaxHex = 0xFFFFFFFF;
constexpr std::uint64_t kMaxPositive = 2147483647;
constexpr std::uint64_t kMaxNegative = 2147483648;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsHexMark(char c) { return c == '$' || c == 'X' || c == 'x'; }

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  std::size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return std::nullopt;
  const bool negative = text[pos] == '-';
  if (text[pos] == '-' || text[pos] == '+') ++pos;

  int base = 10;
  if (pos < text.size() && IsHexMark(text[pos])) {
    base = 16;
    ++pos;
  } else if (const auto two = text.substr(pos, 2); two == "0X" || two == "0x") {
    base = 16;
    pos += 2;
  }
  if (pos == text.size()) return std::nullopt;  // at least one digit

  // Hex allows all 32 bits because it is read as a bit pattern; decimal allows one more on the
  // negative side, so "-2147483648" passes and "2147483648" does not.
  const std::uint64_t limit = base == 16 ? kMaxHex : (negative ? kMaxNegative : kMaxPositive);
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos]);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Checking after each digit keeps value at most 0xFFFFFFFF before the next multiply, so 64
    // bits never overflow.
    if (value > limit) return std::nullopt;
  }
  // Unsigned arithmetic wraps: "$80000000" and "-2147483648" both land on INT32_MIN.
  auto bits = static_cast<std::uint32_t>(value);
  // A negated hex pattern wraps too: "-$FFFFFFFF" gives 0 - 0xFFFFFFFF = 1.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

std::int32_t StrToInt(const std::string& text) {
  if (const auto value = TryStrToInt(text)) return *value;
  throw EConvertError("'" + text + "' is not a valid integer value");
}

}  // namespace quarlo
