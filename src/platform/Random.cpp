/*
 * Keeps one process-wide generator state that Randomize and SetFixedSeed reseed and that both
 * Random overloads draw from. SplitMix expands a single 64-bit seed into the four state words.
 */
#include "platform/Random.h"

#include <chrono>

namespace quarlo {
namespace {

// xoshiro256**: small, fast and of good quality; the state is the platform layer's own.
struct Generator {
  // Until the first seeding these fixed words are used, so draws made before it repeat on every
  // run.
  std::uint64_t s[4] = {1, 2, 3, 4};

  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  void Seed(std::uint64_t seed) {
    for (auto& word : s) word = SplitMix(seed);
  }
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};

Generator g_generator;
std::optional<std::uint64_t> g_fixed_seed;

}  // namespace

void Randomize() {
  if (g_fixed_seed) {
    g_generator.Seed(*g_fixed_seed);
    return;
  }
  // A fixed seed, checked above, takes precedence over this mix of two clock readings.
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count() ^
                   std::chrono::system_clock::now().time_since_epoch().count();
  g_generator.Seed(static_cast<std::uint64_t>(now));
}

void SetFixedSeed(std::optional<std::uint64_t> seed) {
  g_fixed_seed = seed;
  if (seed) g_generator.Seed(*seed);
}

std::int32_t Random(std::int32_t n) {
  if (n <= 0) return 0;
  // Lemire's multiply-and-reject: unbiased without a division in the common case.
  const auto range = static_cast<std::uint64_t>(n);
  // Only the top 32 bits are used, so m >> 32 lies in 0..n-1; with n = 3 and x = 2^31, the result
  // is 1.
  std::uint64_t x = g_generator.Next() >> 32;
  std::uint64_t m = x * range;
  auto low = static_cast<std::uint32_t>(m);
  if (low < range) {
    // This is 2^32 mod n (1 for n = 3). A low word below it is redrawn to remove bias.
    const auto threshold = static_cast<std::uint32_t>((0x100000000ull - range) % range);
    while (low < threshold) {
      x = g_generator.Next() >> 32;
      m = x * range;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::int32_t>(m >> 32);
}

// The top 53 bits are scaled by 2^-53, giving at most 1 - 2^-53.
double Random() { return static_cast<double>(g_generator.Next() >> 11) * 0x1.0p-53; }

}  // namespace quarlo
