// The process-wide pseudo-random generator: seeded from the clock, or from a fixed seed that tools
// and tests set once so that every later Randomize replays the same sequence.
#pragma once

#include <cstdint>
#include <optional>

namespace quarlo {

// Seeds the generator: from the fixed seed when one is set, from the clock otherwise.
void Randomize();
// From now on Randomize seeds with this value (and the generator is seeded with it at once);
// nullopt goes back to the clock.
void SetFixedSeed(std::optional<std::uint64_t> seed);
// Uniform integer in 0..n-1; 0 when n <= 0.
[[nodiscard]] std::int32_t Random(std::int32_t n);
// Uniform real in [0, 1).
[[nodiscard]] double Random();

}  // namespace quarlo
