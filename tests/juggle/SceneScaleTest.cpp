/*
 * Checks the scene sizing against fixed expectations: ComputeScene sets the throw range, frames
 * per beat, cube and hand sizes, radius, gravity and the centred frame bitmap for a screen, and
 * ComputePreviewScene does the same for a preview window. The parameterised table covers a
 * 1024x768 screen from 1 to 1000 cubes, and separate tests pin the wire-frame widening, the points
 * where sizes reach their bounds, tiny windows and extreme screens. A Scene is filled in place, so
 * the NumCubes and Rendered fields must be set before the compute call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "juggle/SceneScale.h"

namespace quarlo {
namespace {

struct ScaleRow {
  std::int32_t cubes;
  std::int32_t max_throw, beat_frames, cube_size, hand_gap, arc_width;
  double cube_radius, gravity;
  std::int32_t image_width, image_left;
};

// Makes a failing row show up in test output by its cube count instead of as raw bytes.
void PrintTo(const ScaleRow& row, std::ostream* os) { *os << row.cubes << " cubes"; }

class FullScreen1024x768 : public testing::TestWithParam<ScaleRow> {};

TEST_P(FullScreen1024x768, MatchesTheTable) {
  const ScaleRow& row = GetParam();
  Scene scene;
  scene.NumCubes = row.cubes;
  ComputeScene(scene, 1024, 768);
  EXPECT_EQ(scene.MaxThrow, row.max_throw);
  EXPECT_EQ(scene.BeatFrames, row.beat_frames);
  EXPECT_EQ(scene.CubeSize, row.cube_size);
  EXPECT_EQ(scene.HandGap, row.hand_gap);
  EXPECT_EQ(scene.ArcWidth, row.arc_width);
  // Radii in the table are given to four decimals and gravity to six, so the tolerances sit at
  // half of the last digit.
  EXPECT_NEAR(static_cast<double>(scene.CubeRadius), row.cube_radius, 5e-5);
  EXPECT_NEAR(scene.Gravity, row.gravity, 5e-7);
  EXPECT_EQ(scene.FrameBitmap.Width(), row.image_width);
  EXPECT_EQ(scene.FrameBitmap.Height(), 768);
  // Each row's image_left is (1024 - image_width) / 2 rounded down, so the bitmap is centred:
  // (1024 - 597) / 2 = 213 and (1024 - 253) / 2 = 385.
  EXPECT_EQ(scene.ImageLeft, row.image_left);
  EXPECT_EQ(scene.SceneHeight, 768);
  EXPECT_EQ(scene.FrameBitmap.Canvas().Pen.Width, 1);
  EXPECT_EQ(scene.Cubes.size(), static_cast<std::size_t>(row.cubes));
  // The starting state is NumCubes ones followed by as many zeros, so three cubes give "111000".
  EXPECT_EQ(scene.LastThrow, 0);
  EXPECT_EQ(scene.JuggleState, std::string(static_cast<std::size_t>(row.cubes), '1') +
                                   std::string(static_cast<std::size_t>(row.cubes), '0'));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullScreen1024x768,
    testing::Values(ScaleRow{1, 1, 45, 102, 160, 128, 90.3346, 3.339378, 597, 213},
                    ScaleRow{2, 3, 20, 83, 160, 128, 73.8801, 1.984000, 564, 230},
                    ScaleRow{3, 5, 14, 58, 160, 128, 52.2295, 1.338372, 520, 252},
                    ScaleRow{6, 11, 8, 33, 119, 95, 30.5788, 0.801587, 370, 327},
                    ScaleRow{10, 19, 5, 22, 81, 65, 21.0526, 0.678802, 253, 385},
                    ScaleRow{20, 39, 3, 13, 64, 39, 13.2583, 0.444369, 169, 427},
                    ScaleRow{44, 87, 1, 7, 64, 38, 8.0622, 0.804036, 156, 434},
                    ScaleRow{1000, 1999, 1, 5, 64, 38, 6.3301, 0.001512, 153, 435}));

// Uses a default Scene, so it relies on the defaults matching the six-cube row; 5656 / 7056 is the
// row's 0.801587.
TEST(SceneScale, SixCubeWorkedValues) {
  Scene scene;
  ComputeScene(scene, 1024, 768);
  EXPECT_NEAR(static_cast<double>(scene.CubeRadius), 30.578838, 5e-7);
  EXPECT_NEAR(scene.Gravity, 5656.0 / 7056.0, 1e-15);
}

// Wire frame adds exactly 1.0 to the radius (31.578838 against 30.578838), which widens the bitmap
// from 370 to 372 and moves its left edge from 327 to 326, while gravity and the beat stay as for
// solid cubes.
TEST(SceneScale, WireFrameWidensRadiusButNotGravity) {
  Scene scene;
  scene.Rendered = false;
  ComputeScene(scene, 1024, 768);
  EXPECT_NEAR(static_cast<double>(scene.CubeRadius), 31.578838, 5e-7);
  EXPECT_NEAR(scene.Gravity, 5656.0 / 7056.0, 1e-15);
  EXPECT_EQ(scene.FrameBitmap.Width(), 372);
  EXPECT_EQ(scene.ImageLeft, 326);
  EXPECT_EQ(scene.FrameBitmap.Canvas().Pen.Width, 2);
}

TEST(SceneScale, BeatFramesReachesOneAt44Cubes) {
  Scene scene;
  scene.NumCubes = 43;
  ComputeScene(scene, 1024, 768);
  EXPECT_EQ(scene.BeatFrames, 2);
  scene.NumCubes = 44;
  ComputeScene(scene, 1024, 768);
  EXPECT_EQ(scene.BeatFrames, 1);
}

// HandGap and ArcWidth keep their upper values 160 and 128 from 1 to 4 cubes; HandGap first meets
// its floor of 64 at 14 cubes and ArcWidth its floor of 38 at 21.
TEST(SceneScale, BoundsAtOneToFourteenAndTwentyOneCubes) {
  Scene scene;
  for (std::int32_t cubes : {1, 4}) {
    scene.NumCubes = cubes;
    ComputeScene(scene, 1024, 768);
    EXPECT_EQ(scene.HandGap, 160) << cubes;
    EXPECT_EQ(scene.ArcWidth, 128) << cubes;
  }
  scene.NumCubes = 13;
  ComputeScene(scene, 1024, 768);
  EXPECT_GT(scene.HandGap, 64);
  scene.NumCubes = 14;
  ComputeScene(scene, 1024, 768);
  EXPECT_EQ(scene.HandGap, 64);
  scene.NumCubes = 20;
  ComputeScene(scene, 1024, 768);
  EXPECT_GT(scene.ArcWidth, 38);
  scene.NumCubes = 21;
  ComputeScene(scene, 1024, 768);
  EXPECT_EQ(scene.ArcWidth, 38);
}

// On an 80-wide screen the upper cap on CubeSize is smaller than its lower floor, and the cap is
// the one that holds.
TEST(SceneScale, NarrowScreenLetsTheCapWinOverTheFloor) {
  Scene scene;
  ComputeScene(scene, 40, 30);  // Trunc(80 * 0.05) = 4
  EXPECT_EQ(scene.CubeSize, 4);
}

struct PreviewRow {
  std::int32_t width, height, cubes;
  std::int32_t beat_frames, cube_size, hand_gap, arc_width;
  double cube_radius;
  double gravity;
};

// Preview windows take the whole bitmap, so ImageLeft is 0 and the bitmap matches the window size
// exactly.
TEST(PreviewScale, MatchesTheWorkedWindows) {
  const PreviewRow rows[] = {
      {153, 113, 3, 14, 9, 23, 19, 9.794, 744.0 / 3969.0},
      {153, 113, 6, 8, 5, 17, 15, 6.330, 800.0 / 7056.0},
  };
  for (const PreviewRow& row : rows) {
    Scene scene;
    scene.NumCubes = row.cubes;
    scene.Rendered = false;  // no widening in preview
    ComputePreviewScene(scene, row.width, row.height);
    EXPECT_EQ(scene.SceneHeight, row.height);
    EXPECT_EQ(scene.BeatFrames, row.beat_frames);
    EXPECT_EQ(scene.CubeSize, row.cube_size);
    EXPECT_EQ(scene.HandGap, row.hand_gap);
    EXPECT_EQ(scene.ArcWidth, row.arc_width);
    EXPECT_NEAR(static_cast<double>(scene.CubeRadius), row.cube_radius, 5e-4);
    EXPECT_DOUBLE_EQ(scene.Gravity, row.gravity);
    EXPECT_EQ(scene.SpinLimit, 0.1);
    EXPECT_EQ(scene.FrameBitmap.Width(), row.width);
    EXPECT_EQ(scene.FrameBitmap.Height(), row.height);
    EXPECT_EQ(scene.FrameBitmap.Canvas().Pen.Width, 1);
    EXPECT_EQ(scene.ImageLeft, 0);
  }
}

// A 41x31 window still ends with CubeSize 4, so the cap is applied after the floor here too.
TEST(PreviewScale, FortyPixelWindowCapsCubeSizeAfterTheFloor) {
  Scene scene;
  scene.NumCubes = 3;
  ComputePreviewScene(scene, 41, 31);
  EXPECT_EQ(scene.CubeSize, 4);
}

// Degenerate screens (1x1, a wide strip, a tall strip) must still give at least one frame per
// beat, a bitmap at least one pixel wide and a gravity that is neither infinite nor NaN.
TEST(SceneScale, ExtremeScreensStayFinite) {
  for (std::int32_t cubes : {1, 2, 44, 1000}) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{16384, 64}, std::pair{1, 16384}}) {
      Scene scene;
      scene.NumCubes = cubes;
      ComputeScene(scene, w, h);
      EXPECT_GE(scene.BeatFrames, 1);
      EXPECT_GE(scene.FrameBitmap.Width(), 1);
      EXPECT_TRUE(std::isfinite(scene.Gravity)) << cubes << " " << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace quarlo
