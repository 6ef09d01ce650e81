// 128-bit two's-complement integers for the tests, done the schoolbook way in four 32-bit limbs:
// the reference for the raster's own wide integers also where the compiler has no __int128 (the
// 32-bit build). Slow and plain on purpose; it shares no code with platform/RasterMath.h.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

namespace quarlo::test {

// Both forms hold the same four limbs. kSigned changes only the sign test, ordering, right-shift
// fill and how division treats signs, so converting between the forms copies the bits.
template <bool kSigned>
class Wide {
 public:
  using Limbs = std::array<std::uint32_t, 4>;  // least significant first

  constexpr Wide() = default;
  // The 64-bit cast sign-extends signed sources into the low two limbs, and the fill copies the
  // sign into the upper two: int8 -1 sets every limb to 0xFFFFFFFF.
  template <std::integral T>
  constexpr Wide(T value)  // NOLINT(google-explicit-constructor): widens like a built-in
  {
    const auto bits = static_cast<std::uint64_t>(value);
    std::uint32_t fill = 0;
    if constexpr (std::is_signed_v<T>) fill = value < 0 ? 0xFFFFFFFFu : 0u;
    m_limbs = {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32), fill,
               fill};
  }
  template <bool kOther>
  constexpr explicit Wide(Wide<kOther> other) : m_limbs(other.Raw()) {}
  static constexpr Wide FromRaw(Limbs limbs) {
    Wide result;
    result.m_limbs = limbs;
    return result;
  }

  [[nodiscard]] constexpr Limbs Raw() const { return m_limbs; }
  // Index 0 gives limbs 0 and 1, the low word; index 1 gives limbs 2 and 3.
  [[nodiscard]] constexpr std::uint64_t Word(int index) const {
    return std::uint64_t{m_limbs[static_cast<std::size_t>(2 * index + 1)]} << 32 |
           m_limbs[static_cast<std::size_t>(2 * index)];
  }
  [[nodiscard]] constexpr bool Negative() const { return kSigned && (m_limbs[3] >> 31) != 0; }

  template <std::integral T>
  constexpr explicit operator T() const {
    return static_cast<T>(Word(0));
  }
  // Rounded to nearest, ties to even, from the bits themselves.
  explicit operator double() const {
    // The magnitude is unsigned, so the minimum's magnitude, 2^127, converts without overflow.
    if (Negative()) return -static_cast<double>(Magnitude(*this));
    const int top = TopBit(*this);
    // Below 2^53 the value fits in a double's mantissa, so converting the low word is exact.
    if (top < 53) return static_cast<double>(Word(0));
    // Keeps 53 significant bits: with the top bit at 60, 8 bits are dropped. The value is rounded
    // up when the dropped rest exceeds half of 2^8, or equals it while the mantissa is odd.
    const int dropped = top - 52;
    auto mantissa = static_cast<std::uint64_t>(*this >> dropped);
    const Wide rest = *this - (Wide{mantissa} << dropped);
    const Wide half = Wide{1} << (dropped - 1);
    if (half < rest || (rest == half && (mantissa & 1) != 0)) ++mantissa;
    return std::ldexp(static_cast<double>(mantissa), dropped);
  }

  // Carries move from limb to limb; the carry out of the top limb is dropped, so sums wrap modulo
  // 2^128.
  friend constexpr Wide operator+(Wide a, Wide b) {
    Limbs sum{};
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      carry += std::uint64_t{a.m_limbs[i]} + b.m_limbs[i];
      sum[i] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    return FromRaw(sum);
  }
  friend constexpr Wide operator~(Wide a) {
    for (std::uint32_t& limb : a.m_limbs) limb = ~limb;
    return a;
  }
  // Two's-complement negation; the signed minimum negates to itself.
  friend constexpr Wide operator-(Wide a) { return ~a + Wide{1}; }
  friend constexpr Wide operator-(Wide a, Wide b) { return a + -b; }
  friend constexpr Wide operator*(Wide a, Wide b) {
    // Coordinates mostly: values that a sign-extended word holds multiply as 64-bit words.
    if (a.IsWord() && b.IsWord()) {
      return Wide{static_cast<std::int64_t>(static_cast<std::int32_t>(a.m_limbs[0])) *
                  static_cast<std::int32_t>(b.m_limbs[0])};
    }
    // Schoolbook multiplication that keeps only the partial products with i + j < 4. Each step is
    // at most (2^32 - 1)^2 + 2(2^32 - 1) = 2^64 - 1, so the 64-bit carry cannot overflow.
    Limbs product{};
    for (std::size_t i = 0; i < 4; ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; i + j < 4; ++j) {
        carry += std::uint64_t{a.m_limbs[i]} * b.m_limbs[j] + product[i + j];
        product[i + j] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
    }
    return FromRaw(product);
  }
  // Output limb i reads the 32 bits starting at i*32 - shift, so zeros come in from below.
  friend constexpr Wide operator<<(Wide a, int shift) {
    Limbs shifted{};
    for (int i = 0; i < 4; ++i) shifted[static_cast<std::size_t>(i)] = a.Piece(i * 32 - shift);
    return FromRaw(shifted);
  }
  friend constexpr Wide operator>>(Wide a, int shift) {
    Limbs shifted{};
    // Bits past 127 read as the sign, so this shift is arithmetic for the signed form and logical
    // for the unsigned one.
    for (int i = 0; i < 4; ++i) shifted[static_cast<std::size_t>(i)] = a.Piece(i * 32 + shift);
    return FromRaw(shifted);
  }
  // Truncates toward zero, the remainder taking the dividend's sign, bit by bit.
  friend constexpr Wide operator/(Wide a, Wide b) {
    Wide remainder;
    // Divides the magnitudes and then negates the quotient when exactly one operand is negative; b
    // must be nonzero.
    const Wide quotient = Wide{Divide(Magnitude(a), Magnitude(b), remainder)};
    return a.Negative() != b.Negative() ? -quotient : quotient;
  }
  friend constexpr Wide operator%(Wide a, Wide b) {
    Wide<false> remainder;
    Divide(Magnitude(a), Magnitude(b), remainder);
    return a.Negative() ? -Wide{remainder} : Wide{remainder};
  }
  friend constexpr bool operator==(Wide a, Wide b) { return a.m_limbs == b.m_limbs; }
  friend constexpr bool operator<(Wide a, Wide b) {
    // Operands of opposite sign are ordered by sign alone. For operands of the same sign,
    // comparing limbs from the top as unsigned numbers gives the right order.
    if (a.Negative() != b.Negative()) return a.Negative();
    for (std::size_t i = 4; i-- > 0;) {
      if (a.m_limbs[i] != b.m_limbs[i]) return a.m_limbs[i] < b.m_limbs[i];
    }
    return false;
  }
  friend constexpr bool operator>(Wide a, Wide b) { return b < a; }
  friend constexpr bool operator<=(Wide a, Wide b) { return !(b < a); }
  friend constexpr bool operator>=(Wide a, Wide b) { return !(a < b); }

  constexpr Wide& operator++() { return *this = *this + Wide{1}; }
  constexpr Wide& operator--() { return *this = *this - Wide{1}; }

  [[nodiscard]] std::string Hex() const {
    // 32 hex digits and the terminator fit in 40 chars.
    char text[40];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", static_cast<unsigned>(m_limbs[3]),
                  static_cast<unsigned>(m_limbs[2]), static_cast<unsigned>(m_limbs[1]),
                  static_cast<unsigned>(m_limbs[0]));
    return text;
  }

 private:
  static constexpr Wide<false> Magnitude(Wide v) { return Wide<false>{v.Negative() ? -v : v}; }
  [[nodiscard]] constexpr bool IsWord() const {
    const std::uint32_t fill = (m_limbs[0] >> 31) != 0 ? 0xFFFFFFFFu : 0u;
    return m_limbs[1] == fill && m_limbs[2] == fill && m_limbs[3] == fill;
  }
  // The 32 bits from bit `first` up; below bit 0 zeros, above bit 127 the sign.
  [[nodiscard]] constexpr std::uint32_t Piece(int first) const {
    std::uint32_t piece = 0;
    // Builds the piece from its top bit down, one Bit call each.
    for (int bit = 31; bit >= 0; --bit) piece = piece << 1 | Bit(first + bit);
    return piece;
  }
  [[nodiscard]] constexpr std::uint32_t Bit(int index) const {
    if (index < 0) return 0;
    if (index > 127) return Negative() ? 1 : 0;
    return m_limbs[static_cast<std::size_t>(index / 32)] >> (index % 32) & 1u;
  }
  // Returns the index of the highest set bit, or -1 for zero: 2^40 has 256 in limb 1, with 23
  // leading zeros, so 32 + 31 - 23 = 40.
  static constexpr int TopBit(Wide v) {
    for (int i = 3; i >= 0; --i) {
      const std::uint32_t limb = v.m_limbs[static_cast<std::size_t>(i)];
      if (limb != 0) return 32 * i + 31 - std::countl_zero(limb);
    }
    return -1;
  }
  // Restoring division of unsigned values; b != 0. Values of one word divide as words.
  template <bool kAny>
  static constexpr Wide<false> Divide(Wide<false> a, Wide<false> b, Wide<kAny>& remainder) {
    // When both high words are zero, the division is done with native 64-bit operations.
    if (a.Word(1) == 0 && b.Word(1) == 0) {
      remainder = Wide<kAny>{a.Word(0) % b.Word(0)};
      return Wide<false>{a.Word(0) / b.Word(0)};
    }
    Wide<false> quotient;
    Wide<false> rest;
    // Moves a's bits in from the top; each time rest reaches b, b is subtracted and the matching
    // quotient bit is set.
    for (int bit = 127; bit >= 0; --bit) {
      const std::uint32_t next = a.Raw()[static_cast<std::size_t>(bit / 32)] >> (bit % 32) & 1u;
      rest = rest + rest + Wide<false>{next};
      quotient = quotient + quotient;
      if (!(rest < b)) {
        rest = rest - b;
        quotient = quotient + Wide<false>{1};
      }
    }
    remainder = Wide<kAny>{rest};
    return quotient;
  }

  Limbs m_limbs{};
};

using WideSigned = Wide<true>;
using WideUnsigned = Wide<false>;

}  // namespace quarlo::test
