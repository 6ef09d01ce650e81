/*
 * Tests the vector helpers on TVertex. DotProduct returns a float. UnitVector multiplies by a
 * single-precision reciprocal of the length, so its results carry float rounding; a zero vector
 * stays zero.
 */
#include <gtest/gtest.h>

#include "render/VectorMath.h"

namespace quarlo {
namespace {

void ExpectVertex(const TVertex& actual, const TVertex& expected) {
  EXPECT_DOUBLE_EQ(actual.x, expected.x);
  EXPECT_DOUBLE_EQ(actual.y, expected.y);
  EXPECT_DOUBLE_EQ(actual.z, expected.z);
}

TEST(VectorMath, AddAndSubtract) {
  ExpectVertex(Add({1, 2, 3}, {10, 20, 30}), {11, 22, 33});
  ExpectVertex(Subtract({1, 2, 3}, {10, 20, 30}), {-9, -18, -27});
}

TEST(VectorMath, CrossProductIsRightHandedAndAntisymmetric) {
  ExpectVertex(CrossProduct({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
  ExpectVertex(CrossProduct({0, 1, 0}, {1, 0, 0}), {0, 0, -1});
  // (3·7 − 4·6, 4·5 − 2·7, 2·6 − 3·5) = (-3, 6, -3).
  ExpectVertex(CrossProduct({2, 3, 4}, {5, 6, 7}), {-3, 6, -3});
}

TEST(VectorMath, DotProductRoundsToSinglePrecision) {
  const float d = DotProduct({1.0 / 3.0, 0, 0}, {1, 0, 0});
  // 1/3 rounded to the nearest float is 0.3333333432674408.
  EXPECT_EQ(static_cast<double>(d), 0.3333333432674408);
  EXPECT_EQ(DotProduct({1, 2, 3}, {4, 5, 6}), 32.0f);
}

TEST(VectorMath, UnitVectorScalesBySinglePrecisionFactor) {
  const TVertex u = UnitVector({3, 4, 0});
  // The length is 5, and 0.2 as a float is slightly over 0.2, so 3 and 4 come out slightly over
  // 0.6 and 0.8.
  EXPECT_EQ(u.x, 0.6000000089406967);
  EXPECT_EQ(u.y, 0.800000011920929);
  EXPECT_EQ(u.z, 0.0);
}

TEST(VectorMath, UnitVectorOfZeroIsZero) { EXPECT_EQ(UnitVector({0, 0, 0}), (TVertex{0, 0, 0})); }

}  // namespace
}  // namespace quarlo
