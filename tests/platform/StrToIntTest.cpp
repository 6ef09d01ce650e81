/*
 * Checks StrToInt and TryStrToInt against one table. Each text either converts to the expected
 * int32 through both, or TryStrToInt gives nullopt and StrToInt throws EConvertError with a
 * message quoting the text. A property test then round-trips random int32 values through decimal
 * and $-hex text. It also feeds TryStrToInt random short strings built from syntax characters and
 * a few outsiders.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "platform/StrToInt.h"

namespace quarlo {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::optional<std::int32_t> expected;  // nullopt: not an integer
};

// Makes gtest print the row's name rather than raw struct bytes when a case fails.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StrToIntCase : public testing::TestWithParam<Case> {};

TEST_P(StrToIntCase, ConvertsOrFails) {
  const Case& c = GetParam();
  // Both entry points must agree: TryStrToInt gives nullopt exactly where StrToInt throws.
  EXPECT_EQ(TryStrToInt(c.text), c.expected);
  if (c.expected) {
    EXPECT_EQ(StrToInt(c.text), *c.expected);
  } else {
    try {
      (void)StrToInt(c.text);
      FAIL() << "no EConvertError";
    } catch (const EConvertError& error) {
      // The message quotes the text unchanged, blanks included.
      EXPECT_EQ(std::string(error.what()), "'" + c.text + "' is not a valid integer value");
    }
  }
}

// A leading space is accepted but a leading tab or a trailing space is not. Leading zeros stay
// decimal, so 0010 is 10. Hex is read as 32 bits, so $FFFFFFFF is -1, and a minus may precede $.
// $000000010 has nine digits yet converts, so the limit is on value, not length.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntCase,
    testing::Values(Case{"Decimal", "1234", 1234}, Case{"DollarHex", "$4D2", 1234},
                    Case{"ZeroXHex", "0X4D2", 1234}, Case{"XHex", "X4D2", 1234},
                    Case{"LowerCaseHex", "0x4d2", 1234}, Case{"Plus", "+1234", 1234},
                    Case{"LeadingSpace", " 1234", 1234}, Case{"LeadingZeroIsDecimal", "0010", 10},
                    Case{"Zero", "0", 0}, Case{"MinusZero", "-0", 0},
                    Case{"Minimum", "-2147483648", std::numeric_limits<std::int32_t>::min()},
                    Case{"Maximum", "2147483647", std::numeric_limits<std::int32_t>::max()},
                    Case{"HexAllBits", "$FFFFFFFF", -1},
                    Case{"HexTopBit", "$80000000", std::numeric_limits<std::int32_t>::min()},
                    Case{"HexLeadingZeros", "$000000010", 16}, Case{"NegatedHex", "-$10", -16},
                    Case{"TrailingSpace", "1234 ", std::nullopt},
                    Case{"HexDigitInDecimal", "12AB", std::nullopt},
                    Case{"Empty", "", std::nullopt}, Case{"OnlySpaces", "  ", std::nullopt},
                    Case{"OnlyMinus", "-", std::nullopt}, Case{"OnlyDollar", "$", std::nullopt},
                    Case{"OnlyZeroX", "0X", std::nullopt}, Case{"TwoSigns", "+-1", std::nullopt},
                    Case{"SpaceAfterSign", "- 1", std::nullopt},
                    Case{"LeadingTab", "\t1", std::nullopt},
                    Case{"DecimalTooLarge", "2147483648", std::nullopt},
                    Case{"DecimalTooSmall", "-2147483649", std::nullopt},
                    Case{"HexTooLarge", "$100000000", std::nullopt},
                    Case{"DoublePrefix", "$0X1", std::nullopt}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// Every int32 survives a round trip through its decimal and its hexadecimal text; random bytes give
// a number or a clean failure.
TEST(StrToIntProperty, RoundTripsAndNeverCrashes) {
  std::mt19937 random(20240601);
  // Draws from the int32 minimum up to the default upper bound, the int32 maximum.
  std::uniform_int_distribution<std::int32_t> any_int(std::numeric_limits<std::int32_t>::min());
  std::uniform_int_distribution<int> length(0, 12);
  const std::string alphabet = " +-$xX0123456789abcdefABCDEFgG\t";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int i = 0; i < 20000; ++i) {
    const std::int32_t value = any_int(random);
    ASSERT_EQ(StrToInt(std::to_string(value)), value);
    std::array<char, 16> hex{};
    // The unsigned cast prints negatives as their 32-bit pattern, so -1 becomes $FFFFFFFF. Sixteen
    // chars fit '$', eight digits and the NUL.
    std::snprintf(hex.data(), hex.size(), "$%X", static_cast<std::uint32_t>(value));
    ASSERT_EQ(StrToInt(hex.data()), value) << hex.data();

    std::string text;
    // Texts of up to 12 characters mix the syntax's characters with tab, g and G. Any result is
    // acceptable as long as the call returns.
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    if (const auto parsed = TryStrToInt(text)) {
      // A text that converts has no character outside the syntax.
      EXPECT_EQ(text.find_first_of("\tgG"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace quarlo
