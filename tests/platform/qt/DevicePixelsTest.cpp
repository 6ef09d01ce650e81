// Rectangles and points between Qt's scaled units and device pixels: covering, never cutting.
#include <gtest/gtest.h>

#include "platform/qt/DevicePixels.h"

namespace quarlo {
namespace {

// A conversion case: from, converted at the device pixel ratio, must give exactly to.
struct RectCase {
  const char* name;
  qreal ratio;
  QRect from;
  QRect to;
};

class CoveringDeviceRectTest : public ::testing::TestWithParam<RectCase> {};
TEST_P(CoveringDeviceRectTest, CoversTheLogicalRect) {
  EXPECT_EQ(CoveringDeviceRect(GetParam().from, GetParam().ratio), GetParam().to);
}
// Covering rounds outward: at 1.5, logical {1,1,1,1} spans device 1.5 to 3, so the result starts
// at 1 and is 2 wide; a 683-wide rect spans 1024.5 device pixels and needs 1025.
INSTANTIATE_TEST_SUITE_P(
    Table, CoveringDeviceRectTest,
    ::testing::Values(RectCase{"Unscaled", 1, {327, 0, 370, 768}, {327, 0, 370, 768}},
                      RectCase{"Double", 2, {10, 10, 5, 7}, {20, 20, 10, 14}},
                      RectCase{"OneAndAHalf", 1.5, {1, 1, 1, 1}, {1, 1, 2, 2}},
                      RectCase{"OneAndAHalfWhole", 1.5, {0, 0, 683, 512}, {0, 0, 1025, 768}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class CoveringLogicalRectTest : public ::testing::TestWithParam<RectCase> {};
TEST_P(CoveringLogicalRectTest, CoversTheDeviceRect) {
  const RectCase& c = GetParam();
  const QRect logical = CoveringLogicalRect(c.from, c.ratio);
  EXPECT_EQ(logical, c.to);
  // The round trip to device pixels must contain the original, so the logical rect covers it and
  // cuts nothing off.
  EXPECT_TRUE(CoveringDeviceRect(logical, c.ratio).contains(c.from));
}
// At 2, device x 327 to 697 floors to logical 163 and ceils to 349, giving width 186; y 3 to 768
// gives 1 to 384, height 383.
INSTANTIATE_TEST_SUITE_P(
    Table, CoveringLogicalRectTest,
    ::testing::Values(RectCase{"Unscaled", 1, {327, 0, 370, 768}, {327, 0, 370, 768}},
                      RectCase{"DoubleOddEdges", 2, {327, 3, 370, 765}, {163, 1, 186, 383}},
                      RectCase{"OneAndAHalf", 1.5, {3, 3, 1, 1}, {2, 2, 1, 1}},
                      RectCase{"OneAndAHalfStraddling", 1.5, {2, 2, 2, 2}, {1, 1, 2, 2}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ToDevicePoint, RoundsToTheNearestDevicePixel) {
  EXPECT_EQ(ToDevicePoint({100, 200}, 1), QPoint(100, 200));
  // 256.5 times 2 is 513, and 10.25 times 2 is 20.5, which rounds to 21.
  EXPECT_EQ(ToDevicePoint({256.5, 10.25}, 2), QPoint(513, 21));
  // Qt gives device pixel 1025 at 1.5 as 683.333...
  EXPECT_EQ(ToDevicePoint({1025 / 1.5, 767 / 1.5}, 1.5), QPoint(1025, 767));
}

}  // namespace
}  // namespace quarlo
