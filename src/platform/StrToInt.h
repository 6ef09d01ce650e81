// Text to signed 32-bit integer with the classic Pascal syntax (decimal, or hexadecimal after "$",
// "X" or "0X"), as the command line and the profile file use it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarlo {

// A text that is not an integer; the message names the text.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Leading spaces (code 32), at most one sign, then decimal digits fitting int32, or hexadecimal
// digits (either case) after "$", "X" or "0X" (either case) fitting 32 bits, read as the bit
// pattern of an int32; "-" negates either. Nothing may follow. nullopt when the text is not an
// integer.
[[nodiscard]] std::optional<std::int32_t> TryStrToInt(std::string_view text);
// As TryStrToInt; throws EConvertError "'<text>' is not a valid integer value" on failure.
[[nodiscard]] std::int32_t StrToInt(const std::string& text);

}  // namespace quarlo
