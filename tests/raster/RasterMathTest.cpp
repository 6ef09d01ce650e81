/*
 * Checks the raster's 128-bit integers, Int128 and UInt128, against the tests' four-limb reference
 * type over a fixed set of edge values and seeded random ones. Values cross between the two types
 * through their two 64-bit words, so every comparison covers the whole bit pattern. Each pair of
 * samples goes through addition, subtraction, multiplication, comparison, signed and unsigned
 * division and remainder, and floor and ceiling division. Each single sample goes through
 * narrowing, conversion to double and shifts. Where the compiler has __int128, a second test first
 * holds the reference against it; further tests cover widening constructors and the integer square
 * root.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "WideReference.h"
#include "raster/RasterMath.h"

// The reference is the tests' own schoolbook arithmetic, which the 32-bit build has too; where
// the compiler has 128-bit integers, the reference is held against them first.
namespace quarlo {
namespace {

using Native = test::WideSigned;
using NativeUnsigned = test::WideUnsigned;

// Splits each 64-bit word into two limbs, least significant first as FromRaw expects: high 1 and
// low 2 give limbs {2, 0, 1, 0}, the value 2^64 + 2.
NativeUnsigned FromWords(std::uint64_t high, std::uint64_t low) {
  return NativeUnsigned::FromRaw(
      {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
       static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)});
}

// Goes through the unsigned bits, so a negative value keeps its two's-complement pattern instead
// of being converted by value.
Native ToNative(raster::Int128 v) {
  const raster::UInt128 bits = v.Bits();
  return Native{FromWords(bits.High(), bits.Low())};
}

// Word(1) is the reference's high word and goes first, matching the high-then-low order used with
// UInt128::FromWords.
raster::Int128 FromNative(Native v) {
  return raster::Int128{raster::UInt128::FromWords(v.Word(1), v.Word(0))};
}

std::string Hex(Native v) { return v.Hex(); }

// Values where carries, signs and the division's fast path change: word edges, powers of two
// and their neighbours, and random values of every width.
std::vector<Native> Samples() {
  std::vector<Native> values;
  // Built in unsigned arithmetic, which wraps where the signed type would overflow.
  const NativeUnsigned one = 1;
  // For each position k this adds 2^k - 1, 2^k and 2^k + 1, and also -2^k - 1, -2^k and -2^k + 1.
  // For example, k = 0 gives 0, 1, 2, -2, -1 and 0. At k = 127, 2^127 read as signed is the
  // minimum, and negating it gives it back.
  for (const int bits : {0, 1, 31, 32, 33, 52, 53, 62, 63, 64, 65, 96, 126, 127}) {
    for (const NativeUnsigned offset : {~NativeUnsigned{0}, NativeUnsigned{0}, NativeUnsigned{1}}) {
      values.push_back(static_cast<Native>((one << bits) + offset));
      values.push_back(static_cast<Native>(-(one << bits) + offset));
    }
  }
  // All ones shifted right once is the largest signed value, 2^127 - 1.
  values.push_back(static_cast<Native>(~NativeUnsigned{0} >> 1));
  values.push_back(0);
  // The fixed seed gives the same samples on every run, so a failure can be repeated.
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 300; ++i) {
    // Widths run from 1 to 127. Shifting a random 128-bit pattern right by 128 - bits leaves a
    // value below 2^bits, so short values are as common as long ones before the random sign is
    // applied.
    const int bits = static_cast<int>(random() % 127) + 1;
    const std::uint64_t high = random();
    const std::uint64_t low = random();
    auto value = static_cast<Native>(FromWords(high, low) >> (128 - bits));
    values.push_back(random() % 2 != 0 ? -value : value);
  }
  return values;
}

TEST(RasterMath, WideIntegersMatchTheReference) {
  const std::vector<Native> samples = Samples();
  // The minimum, -2^127: dividing it by -1 overflows, so that pair is left out of signed division
  // below.
  const Native min = static_cast<Native>(NativeUnsigned{1} << 127);
  for (const Native a : samples) {
    const raster::Int128 wa = FromNative(a);
    ASSERT_EQ(ToNative(wa), a);
    for (const Native b : samples) {
      const raster::Int128 wb = FromNative(b);
      SCOPED_TRACE(Hex(a) + " and " + Hex(b));
      // The expected sums, differences and products are worked out in unsigned arithmetic, which
      // wraps, and are then read back as signed.
      const auto wrap = [](NativeUnsigned v) { return static_cast<Native>(v); };
      EXPECT_EQ(ToNative(wa + wb),
                wrap(static_cast<NativeUnsigned>(a) + static_cast<NativeUnsigned>(b)));
      EXPECT_EQ(ToNative(wa - wb),
                wrap(static_cast<NativeUnsigned>(a) - static_cast<NativeUnsigned>(b)));
      EXPECT_EQ(ToNative(wa * wb),
                wrap(static_cast<NativeUnsigned>(a) * static_cast<NativeUnsigned>(b)));
      EXPECT_EQ(wa < wb, a < b);
      EXPECT_EQ(wa == wb, a == b);
      if (b != 0 && !(a == min && b == -1)) {
        EXPECT_EQ(ToNative(wa / wb), a / b);
        EXPECT_EQ(ToNative(wa % wb), a % b);
        EXPECT_EQ(ToNative(raster::FloorDiv(wa, wb)), raster::FloorDiv(a, b));
        EXPECT_EQ(ToNative(raster::CeilDiv(wa, wb)), raster::CeilDiv(a, b));
      }
      const auto ua = static_cast<NativeUnsigned>(a);
      const auto ub = static_cast<NativeUnsigned>(b);
      // Unsigned division works on the same bit patterns; a zero divisor is the only case left
      // out, since unsigned division has no overflow case.
      if (ub != 0) {
        const raster::UInt128 q = wa.Bits() / wb.Bits();
        const raster::UInt128 r = wa.Bits() % wb.Bits();
        EXPECT_EQ(ToNative(raster::Int128{q}), static_cast<Native>(ua / ub));
        EXPECT_EQ(ToNative(raster::Int128{r}), static_cast<Native>(ua % ub));
      }
      EXPECT_EQ(wa.Bits() < wb.Bits(), ua < ub);
    }
    // Narrowing keeps the low 64 bits on both sides; the reference's integer conversion returns
    // Word(0).
    EXPECT_EQ(static_cast<std::int64_t>(wa), static_cast<std::int64_t>(a));
    EXPECT_EQ(static_cast<std::uint64_t>(wa.Bits()), static_cast<std::uint64_t>(a));
    // Both sides must round to the same double; the reference rounds to nearest with ties to even.
    EXPECT_EQ(static_cast<double>(wa), static_cast<double>(a)) << Hex(a);
    // The shift counts fall on both sides of each word edge. ua is unsigned, so its right shift
    // brings in zeros, as UInt128's must.
    for (const int shift : {0, 1, 31, 63, 64, 65, 127}) {
      const auto ua = static_cast<NativeUnsigned>(a);
      EXPECT_EQ(ToNative(raster::Int128{wa.Bits() << shift}), static_cast<Native>(ua << shift));
      EXPECT_EQ(ToNative(raster::Int128{wa.Bits() >> shift}), static_cast<Native>(ua >> shift));
    }
  }
}

#ifdef __SIZEOF_INT128__
// __extension__ keeps pedantic warnings from firing on the compiler-specific type.
__extension__ typedef __int128 Builtin;
__extension__ typedef unsigned __int128 BuiltinUnsigned;

Builtin ToBuiltin(Native v) {
  // Places Word(1) in the top 64 bits and ORs in Word(0) below it.
  return static_cast<Builtin>(static_cast<BuiltinUnsigned>(v.Word(1)) << 64 | v.Word(0));
}

TEST(RasterMath, TheReferenceMatchesTheCompilersOwnIntegers) {
  const std::vector<Native> samples = Samples();
  // The two loops take every third sample, 129 of the 386, to keep the number of pairs down.
  for (std::size_t i = 0; i < samples.size(); i += 3) {
    const Native a = samples[i];
    const Builtin na = ToBuiltin(a);
    for (std::size_t j = 0; j < samples.size(); j += 3) {
      const Native b = samples[j];
      const Builtin nb = ToBuiltin(b);
      const auto wrap = [](BuiltinUnsigned v) { return static_cast<Builtin>(v); };
      SCOPED_TRACE(Hex(a) + " and " + Hex(b));
      EXPECT_EQ(ToBuiltin(a + b),
                wrap(static_cast<BuiltinUnsigned>(na) + static_cast<BuiltinUnsigned>(nb)));
      EXPECT_EQ(ToBuiltin(a * b),
                wrap(static_cast<BuiltinUnsigned>(na) * static_cast<BuiltinUnsigned>(nb)));
      EXPECT_EQ(a < b, na < nb);
      // Leaves out a zero divisor and minimum divided by -1, for which built-in division is
      // undefined.
      if (nb != 0 && !(na == static_cast<Builtin>(BuiltinUnsigned{1} << 127) && nb == -1)) {
        EXPECT_EQ(ToBuiltin(a / b), na / nb);
        EXPECT_EQ(ToBuiltin(a % b), na % nb);
      }
    }
    EXPECT_EQ(static_cast<double>(a), static_cast<double>(na));
  }
}
#endif

TEST(RasterMath, WideIntegersWidenEveryIntegerTypeLikeTheCompiler) {
  // Signed sources must sign-extend and unsigned ones zero-extend: the largest uint64 stays
  // positive, and so does 0xFFFFFFFF from UInt128.
  EXPECT_EQ(ToNative(raster::Int128{std::int64_t{-5}}), -5);
  EXPECT_EQ(ToNative(raster::Int128{std::int32_t{-7}}), -7);
  EXPECT_EQ(ToNative(raster::Int128{std::numeric_limits<std::uint64_t>::max()}),
            static_cast<Native>(std::numeric_limits<std::uint64_t>::max()));
  // UInt128{-1} holds all ones, which Int128 reads as -1.
  EXPECT_EQ(ToNative(raster::Int128{raster::UInt128{-1}}), -1);
  EXPECT_EQ(ToNative(raster::Int128{raster::UInt128{std::uint32_t{0xFFFFFFFFu}}}), 0xFFFFFFFF);
}

TEST(RasterMath, SquareRootsOfWideIntegersAreExactEverywhere) {
  for (const Native a : Samples()) {
    // Halving keeps n below 2^127, so the root is below 2^64 and (root + 1)^2 still fits in 128
    // unsigned bits.
    const auto n = static_cast<NativeUnsigned>(a) >> 1;  // n < 2^127
    const std::uint64_t root = raster::ISqrt(FromNative(static_cast<Native>(n)).Bits());
    // Together with the next check, this requires root to be the floor of the square root: root^2
    // <= n < (root + 1)^2.
    EXPECT_LE(static_cast<NativeUnsigned>(root) * root, n) << Hex(static_cast<Native>(n));
    EXPECT_GT((static_cast<NativeUnsigned>(root) + 1) * (root + 1), n)
        << Hex(static_cast<Native>(n));
  }
}

}  // namespace
}  // namespace quarlo
