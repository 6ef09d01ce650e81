/*
 * Checks the colour conversions against worked values: HLSToRGB turns hue, luminance and
 * saturation into a TColorTriple, and TripleToColor packs the triple into a TColor. Each table row
 * gives the inputs, the expected channels and the packed value.
 */
#include <gtest/gtest.h>

#include "render/ColorConv.h"

namespace quarlo {
namespace {

struct HlsCase {
  std::int32_t hue, lum, sat;
  std::int32_t red, green, blue;
  TColor value;
};

class HlsTable : public testing::TestWithParam<HlsCase> {};

TEST_P(HlsTable, ConvertsToTripleAndColourValue) {
  const HlsCase& c = GetParam();
  const TColorTriple triple = HLSToRGB({c.hue, c.lum, c.sat});
  EXPECT_EQ(triple.Red, c.red);
  EXPECT_EQ(triple.Green, c.green);
  EXPECT_EQ(triple.Blue, c.blue);
  EXPECT_EQ(TripleToColor(triple), c.value);
}

// At luminance 128 and saturation 255, hues 0, 85 and 170 give pure red, green and blue.
// Saturation 0 and 256 both give grey 128, luminance 256 gives black, and hue 255 gives the same
// red as hue 0.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, HlsTable,
    testing::Values(
        HlsCase{0, 128, 255, 255, 0, 0, 0x0000FF}, HlsCase{43, 128, 255, 252, 255, 0, 0x00FFFC},
        HlsCase{85, 128, 255, 0, 255, 0, 0x00FF00}, HlsCase{128, 128, 255, 0, 252, 255, 0xFFFC00},
        HlsCase{170, 128, 255, 0, 0, 255, 0xFF0000}, HlsCase{171, 128, 255, 0, 0, 255, 0xFF0000},
        HlsCase{213, 128, 255, 252, 0, 252, 0xFC00FC}, HlsCase{42, 128, 255, 255, 252, 0, 0x00FCFF},
        HlsCase{255, 128, 255, 255, 0, 0, 0x0000FF}, HlsCase{300, 128, 255, 246, 255, 0, 0x00FFF6},
        HlsCase{0, 60, 255, 119, 1, 1, 0x010177}, HlsCase{0, 210, 255, 255, 164, 164, 0xA4A4FF},
        HlsCase{85, 85, 255, 1, 169, 1, 0x01A901}, HlsCase{0, 0, 255, 0, 0, 0, 0x000000},
        HlsCase{0, 255, 255, 255, 254, 254, 0xFEFEFF}, HlsCase{0, 127, 255, 253, 1, 1, 0x0101FD},
        HlsCase{0, 85, 255, 169, 1, 1, 0x0101A9}, HlsCase{100, 128, 0, 128, 128, 128, 0x808080},
        HlsCase{100, 128, 256, 128, 128, 128, 0x808080}, HlsCase{0, 256, 255, 0, 0, 0, 0x000000}));

TEST(ColorConv, PackRgbPutsRedInTheLowByte) {
  EXPECT_EQ(PackRGB(255, 0, 0), 255);
  // Red takes the low byte and blue the third byte: 1, 2, 3 pack to 0x030201.
  EXPECT_EQ(PackRGB(1, 2, 3), 0x030201);
  TColorTriple blue;
  blue.Blue = 255;
  // Only Blue is set, and the expected 0xFF0000 requires Red and Green to default to zero.
  EXPECT_EQ(TripleToColor(blue), 16711680);
}

}  // namespace
}  // namespace quarlo
