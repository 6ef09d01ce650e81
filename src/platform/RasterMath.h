// Exact integer arithmetic for the raster: any two int32 coordinates multiplied together need more
// than 64 bits, so clipping works in 128 bits and rows are walked with running quotients.
#pragma once

#include <cmath>
#include <cstdint>

namespace quarlo::raster {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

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
  auto x = static_cast<UInt128>(std::sqrt(static_cast<double>(n)));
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
