/*
 * Checks the global Random functions under FixedSeed: Randomize replays the sequence when the seed
 * is fixed, Random(n) stays in 0..n-1 and spreads evenly, and Random() stays within [0, 1).
 */
#include <gtest/gtest.h>

#include <array>

#include "FixedSeed.h"
#include "platform/Random.h"

namespace quarlo {
namespace {

TEST(Random, FixedSeedReplaysAtEveryRandomize) {
  const FixedSeed fixed_seed(42);
  const std::int32_t a = Random(1000);
  const double b = Random();
  Randomize();
  EXPECT_EQ(Random(1000), a);
  EXPECT_EQ(Random(), b);
}

TEST(Random, IntegersAreUniformOverTheRange) {
  const FixedSeed fixed_seed(7);
  std::array<int, 7> counts{};
  constexpr int kDraws = 70000;
  for (int i = 0; i < kDraws; ++i) {
    const std::int32_t r = Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    ++counts[static_cast<std::size_t>(r)];
  }
  // Each value expects 10000 of 70000 draws with a spread of about 93, so 500 allows over five
  // times that.
  for (int count : counts) EXPECT_NEAR(count, kDraws / 7, 500);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(1), 0);
}

TEST(Random, RealsLieInTheHalfOpenUnitInterval) {
  const FixedSeed fixed_seed(3);
  double sum = 0;
  for (int i = 0; i < 100000; ++i) {
    const double r = Random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    sum += r;
  }
  EXPECT_NEAR(sum / 100000, 0.5, 0.01);
}

}  // namespace
}  // namespace quarlo
