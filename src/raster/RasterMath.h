// Exact integer arithmetic for the raster: any two int32 coordinates multiplied together need more
// than 64 bits, so clipping works in 128 bits and rows are walked with running quotients.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace quarlo::raster {

// 128-bit integers of our own: 32-bit GCC has no __int128. They behave as the built-in types do
// (wrap-around, truncating division, implicit widening from any integer), so the raster code reads
// the same at either width. Only clipping far outside the bitmap reaches them, so plain beats fast.
class UInt128 {
 public:
  constexpr UInt128() = default;
  template <std::integral T>
  constexpr UInt128(T value)  // NOLINT(google-explicit-constructor): widens like a built-in
      : m_hi(SignWord(value)), m_lo(static_cast<std::uint64_t>(value)) {}
  static constexpr UInt128 FromWords(std::uint64_t hi, std::uint64_t lo) {
    UInt128 result;
    result.m_hi = hi;
    result.m_lo = lo;
    return result;
  }

  [[nodiscard]] constexpr std::uint64_t High() const { return m_hi; }
  [[nodiscard]] constexpr std::uint64_t Low() const { return m_lo; }

  template <std::integral T>
  constexpr explicit operator T() const {
    return static_cast<T>(m_lo);
  }
  // Rounded once, to nearest: the top 64 bits with a sticky bit for the rest round as the whole.
  explicit operator double() const {
    if (m_hi == 0) return static_cast<double>(m_lo);
    const int shift = Width(*this) - 64;
    const UInt128 rest = *this - (*this >> shift << shift);
    const std::uint64_t top = (*this >> shift).m_lo | (rest == 0 ? 0 : 1);
    return std::ldexp(static_cast<double>(top), shift);
  }

  friend constexpr UInt128 operator+(UInt128 a, UInt128 b) {
    const std::uint64_t lo = a.m_lo + b.m_lo;
    return FromWords(a.m_hi + b.m_hi + (lo < a.m_lo ? 1 : 0), lo);
  }
  friend constexpr UInt128 operator-(UInt128 a, UInt128 b) {
    return FromWords(a.m_hi - b.m_hi - (a.m_lo < b.m_lo ? 1 : 0), a.m_lo - b.m_lo);
  }
  friend constexpr UInt128 operator-(UInt128 a) { return UInt128{} - a; }
  friend constexpr UInt128 operator*(UInt128 a, UInt128 b) {
    UInt128 result = MultiplyWide(a.m_lo, b.m_lo);
    result.m_hi += a.m_hi * b.m_lo + a.m_lo * b.m_hi;
    return result;
  }
  friend constexpr UInt128 operator/(UInt128 a, UInt128 b) {
    UInt128 remainder;
    return DivMod(a, b, remainder);
  }
  friend constexpr UInt128 operator%(UInt128 a, UInt128 b) {
    UInt128 remainder;
    DivMod(a, b, remainder);
    return remainder;
  }
  friend constexpr UInt128 operator<<(UInt128 a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return FromWords(a.m_lo << (shift - 64), 0);
    return FromWords(a.m_hi << shift | a.m_lo >> (64 - shift), a.m_lo << shift);
  }
  friend constexpr UInt128 operator>>(UInt128 a, int shift) {
    if (shift == 0) return a;
    if (shift >= 64) return FromWords(0, a.m_hi >> (shift - 64));
    return FromWords(a.m_hi >> shift, a.m_lo >> shift | a.m_hi << (64 - shift));
  }
  friend constexpr bool operator==(UInt128 a, UInt128 b) {
    return a.m_hi == b.m_hi && a.m_lo == b.m_lo;
  }
  friend constexpr bool operator<(UInt128 a, UInt128 b) {
    return a.m_hi != b.m_hi ? a.m_hi < b.m_hi : a.m_lo < b.m_lo;
  }
  friend constexpr bool operator>(UInt128 a, UInt128 b) { return b < a; }
  friend constexpr bool operator<=(UInt128 a, UInt128 b) { return !(b < a); }
  friend constexpr bool operator>=(UInt128 a, UInt128 b) { return !(a < b); }

  constexpr UInt128& operator+=(UInt128 b) { return *this = *this + b; }
  constexpr UInt128& operator-=(UInt128 b) { return *this = *this - b; }
  constexpr UInt128& operator*=(UInt128 b) { return *this = *this * b; }
  constexpr UInt128& operator++() { return *this += 1; }
  constexpr UInt128& operator--() { return *this -= 1; }

  // Truncating division; b != 0.
  static constexpr UInt128 DivMod(UInt128 a, UInt128 b, UInt128& remainder) {
    if (a.m_hi == 0 && b.m_hi == 0) {
      remainder = a.m_lo % b.m_lo;
      return a.m_lo / b.m_lo;
    }
    // Shift and subtract, one quotient bit per step, from b's top bit aligned with a's.
    UInt128 quotient;
    const int shift = a < b ? -1 : Width(a) - Width(b);
    UInt128 divisor = b << (shift < 0 ? 0 : shift);
    for (int bit = shift; bit >= 0; --bit, divisor = divisor >> 1) {
      if (a >= divisor) {
        a -= divisor;
        quotient += UInt128{1} << bit;
      }
    }
    remainder = a;
    return quotient;
  }

 private:
  template <std::integral T>
  static constexpr std::uint64_t SignWord(T value) {
    if constexpr (std::is_signed_v<T>) return value < 0 ? ~std::uint64_t{0} : 0;
    return 0;
  }
  // Bits up to and including the highest set one.
  static constexpr int Width(UInt128 v) {
    return v.m_hi != 0 ? 128 - std::countl_zero(v.m_hi) : 64 - std::countl_zero(v.m_lo);
  }
  // The full product of two 64-bit words, from 32-bit halves.
  static constexpr UInt128 MultiplyWide(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
    const std::uint64_t ll = (a & kHalf) * (b & kHalf);
    const std::uint64_t lh = (a & kHalf) * (b >> 32);
    const std::uint64_t hl = (a >> 32) * (b & kHalf);
    const std::uint64_t hh = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (ll >> 32) + (lh & kHalf) + (hl & kHalf);
    return FromWords(hh + (lh >> 32) + (hl >> 32) + (middle >> 32), middle << 32 | (ll & kHalf));
  }

  std::uint64_t m_hi = 0;
  std::uint64_t m_lo = 0;
};

// Two's complement over the unsigned type.
class Int128 {
 public:
  constexpr Int128() = default;
  template <std::integral T>
  constexpr Int128(T value)  // NOLINT(google-explicit-constructor): widens like a built-in
      : m_bits(value) {}
  constexpr explicit Int128(UInt128 bits) : m_bits(bits) {}

  [[nodiscard]] constexpr UInt128 Bits() const { return m_bits; }
  [[nodiscard]] constexpr bool Negative() const { return (m_bits.High() >> 63) != 0; }

  template <std::integral T>
  constexpr explicit operator T() const {
    return static_cast<T>(m_bits);
  }
  explicit operator double() const {
    return Negative() ? -static_cast<double>(-m_bits) : static_cast<double>(m_bits);
  }

  friend constexpr Int128 operator+(Int128 a, Int128 b) { return Int128{a.m_bits + b.m_bits}; }
  friend constexpr Int128 operator-(Int128 a, Int128 b) { return Int128{a.m_bits - b.m_bits}; }
  friend constexpr Int128 operator-(Int128 a) { return Int128{-a.m_bits}; }
  friend constexpr Int128 operator*(Int128 a, Int128 b) { return Int128{a.m_bits * b.m_bits}; }
  // Truncates toward zero, the remainder taking the dividend's sign.
  friend constexpr Int128 operator/(Int128 a, Int128 b) {
    const Int128 quotient{Magnitude(a) / Magnitude(b)};
    return a.Negative() != b.Negative() ? -quotient : quotient;
  }
  friend constexpr Int128 operator%(Int128 a, Int128 b) {
    const Int128 remainder{Magnitude(a) % Magnitude(b)};
    return a.Negative() ? -remainder : remainder;
  }
  friend constexpr bool operator==(Int128 a, Int128 b) { return a.m_bits == b.m_bits; }
  friend constexpr bool operator<(Int128 a, Int128 b) {
    return a.Negative() != b.Negative() ? a.Negative() : a.m_bits < b.m_bits;
  }
  friend constexpr bool operator>(Int128 a, Int128 b) { return b < a; }
  friend constexpr bool operator<=(Int128 a, Int128 b) { return !(b < a); }
  friend constexpr bool operator>=(Int128 a, Int128 b) { return !(a < b); }

  constexpr Int128& operator+=(Int128 b) { return *this = *this + b; }
  constexpr Int128& operator-=(Int128 b) { return *this = *this - b; }
  constexpr Int128& operator*=(Int128 b) { return *this = *this * b; }
  constexpr Int128& operator++() { return *this += 1; }
  constexpr Int128& operator--() { return *this -= 1; }

 private:
  static constexpr UInt128 Magnitude(Int128 v) { return v.Negative() ? -v.m_bits : v.m_bits; }

  UInt128 m_bits;
};

// Rounds toward minus infinity; den > 0.
template <class T>
[[nodiscard]] constexpr T FloorDiv(T num, T den) {
  T q = num / den;
  if (num % den < 0) --q;
  return q;
}

// Rounds toward plus infinity; den > 0.
template <class T>
[[nodiscard]] constexpr T CeilDiv(T num, T den) {
  T q = num / den;
  if (num % den > 0) ++q;
  return q;
}

// floor(sqrt(n)) for n < 2^127.
[[nodiscard]] inline std::uint64_t ISqrt(UInt128 n) {
  auto x = static_cast<UInt128>(static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n))));
  // Below 2^52 a double lands within a step or two of the root; above, one Newton step does.
  if (x >= (UInt128{1} << 52)) x = (x + n / x) / 2;
  while (x * x > n) --x;
  while ((x + 1) * (x + 1) <= n) ++x;
  return static_cast<std::uint64_t>(x);
}

// floor(sqrt(n)) for n < 2^62, without 128-bit division.
[[nodiscard]] inline std::uint64_t ISqrt64(std::uint64_t n) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// floor((num + k * step) / den) for k = 0, 1, 2, ... without dividing per step; den > 0.
template <class T>
class FloorWalk {
 public:
  FloorWalk(T num, T step, T den)
      : m_den(den),
        m_value(FloorDiv(num, den)),
        m_rem(num - m_value * den),
        m_value_step(FloorDiv(step, den)),
        m_rem_step(step - m_value_step * den) {}

  [[nodiscard]] T Value() const { return m_value; }
  void Next() {
    m_value += m_value_step;
    m_rem += m_rem_step;
    if (m_rem >= m_den) {
      m_rem -= m_den;
      ++m_value;
    }
  }

 private:
  T m_den;
  T m_value;
  T m_rem;
  T m_value_step;
  T m_rem_step;
};

}  // namespace quarlo::raster
