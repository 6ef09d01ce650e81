// What a frame step erases around each cube, before and after it, holds every changed pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FixedSeed.h"
#include "juggle/Juggle.h"
#include "juggle/SceneScale.h"
#include "platform/Random.h"
#include "ui/FrameDamage.h"

namespace quarlo {
namespace {

// Right and Bottom are exclusive, so a pixel on a rectangle's far edge is outside it.
bool Inside(const std::vector<TRect>& rects, std::int32_t x, std::int32_t y) {
  for (const TRect& r : rects) {
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
  }
  return false;
}

struct DamageCase {
  const char* name;
  std::int32_t cubes;
  bool rendered;
  std::int32_t width;
  std::int32_t height;
};

class FrameDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(FrameDamageTest, ErasedBeforeAndAfterHoldEveryChangedPixel) {
  const DamageCase& c = GetParam();
  Scene scene;
  scene.NumCubes = c.cubes;
  scene.Rendered = c.rendered;
  {
    // The block limits the fixed seed to the scene layout, so every case starts from the same
    // layout.
    const FixedSeed fixed_seed(7);
    ComputeScene(scene, c.width, c.height);
  }
  InitializeJuggle(scene);
  const TBitmap& bitmap = scene.FrameBitmap;
  // Width is the row stride for indexing the flat copy taken before each step.
  const auto size = static_cast<std::size_t>(bitmap.Width());
  std::int64_t changed_pixels = 0;
  for (int frame = 0; frame < 400; ++frame) {
    // The pixels are copied before the step so that each one can be compared afterwards.
    const std::vector<Pixel> before(bitmap.Pixels().begin(), bitmap.Pixels().end());
    // Called before ProcessNextFrame, so it describes the cubes where they were.
    const std::vector<TRect> erased_before = EachStepErase(scene);
    ProcessNextFrame(scene);
    // What each step erases, before and after the step, on its own.
    std::vector<TRect> damage = erased_before;
    const std::vector<TRect> after = EachStepErase(scene);
    damage.insert(damage.end(), after.begin(), after.end());
    const std::vector<TRect> per_cube = CubeStepRects(erased_before, scene);
    // CubeStepRects gives at most one rectangle per cube, joining its old and new area.
    ASSERT_LE(per_cube.size(), static_cast<std::size_t>(c.cubes));
    // TakeChangedRect hands over the canvas's changed rectangle, and StepDamage picks from it what
    // to push.
    const std::vector<TRect> pushed =
        StepDamage(erased_before, scene, scene.FrameBitmap.Canvas().TakeChangedRect());
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
      for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
        // Each changed pixel must fall inside all three covers: the raw erasures, the per-cube
        // rectangles and the pushed damage.
        if (before[static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)] ==
            bitmap.Scanline(y)[x]) {
          continue;
        }
        ++changed_pixels;
        ASSERT_TRUE(Inside(damage, x, y)) << "frame " << frame << " pixel " << x << "," << y;
        ASSERT_TRUE(Inside(per_cube, x, y)) << "frame " << frame << " pixel " << x << "," << y;
        ASSERT_TRUE(Inside(pushed, x, y)) << "frame " << frame << " pixel " << x << "," << y;
      }
    }
  }
  // This keeps the test from passing when nothing moved.
  EXPECT_GT(changed_pixels, 0);
}

// The cases cover solid and wire frames, small and wide frames, and cube counts on both sides of
// the per-cube limit.
INSTANTIATE_TEST_SUITE_P(Table, FrameDamageTest,
                         ::testing::Values(DamageCase{"SixSolids", 6, true, 1024, 768},
                                           DamageCase{"SixWireFrames", 6, false, 1024, 768},
                                           DamageCase{"OneCube", 1, true, 640, 480},
                                           DamageCase{"TwelveWireFramesWide", 12, false, 1920,
                                                      1080},
                                           DamageCase{"FortyCubesSmall", 40, true, 320, 240},
                                           DamageCase{"ThousandCubes", 1000, true, 640, 480}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A few cubes push a rectangle each, many cubes the tiles their rectangles touch; a change
// beyond the squares, the changed rectangle alone.
TEST(StepDamage, ARectanglePerCubeWhileFewElseTheirTiles) {
  for (const std::int32_t cubes : {1, 6, 12, 13, 1000}) {
    Scene scene;
    scene.NumCubes = cubes;
    SetFixedSeed(3);
    ComputeScene(scene, 1024, 768);
    // Passing nullopt lets later code draw from the normal random source again.
    SetFixedSeed(std::nullopt);
    InitializeJuggle(scene);
    for (int frame = 0; frame < 50; ++frame) ProcessNextFrame(scene);
    (void)scene.FrameBitmap.Canvas().TakeChangedRect();
    const std::vector<TRect> before = EachStepErase(scene);
    ProcessNextFrame(scene);
    const TRect changed = scene.FrameBitmap.Canvas().TakeChangedRect();
    const std::vector<TRect> damage = StepDamage(before, scene, changed);
    const std::vector<TRect> per_cube = CubeStepRects(before, scene);
    // Up to kMaxCubeRects cubes, the damage is the per-cube rectangles themselves. Beyond that it
    // is the tiles they touch, clipped to the changed rectangle, which never covers more area than
    // the changed rectangle.
    if (static_cast<std::size_t>(cubes) <= kMaxCubeRects) {
      EXPECT_EQ(damage, per_cube) << cubes;
    } else {
      EXPECT_EQ(damage, TileRects(per_cube, changed)) << cubes;
      std::int64_t area = 0;
      for (const TRect& rect : damage) area += std::int64_t{rect.Width()} * rect.Height();
      EXPECT_LE(area, std::int64_t{changed.Width()} * changed.Height()) << cubes;
    }
    const TRect beyond{0, 0, scene.FrameBitmap.Width(), scene.FrameBitmap.Height()};
    // A change covering the whole frame is pushed as that one rectangle.
    EXPECT_EQ(StepDamage(before, scene, beyond), std::vector<TRect>{beyond}) << cubes;
    // With no erasures the changed rectangle is pushed alone; an empty change pushes nothing.
    EXPECT_EQ(StepDamage({}, scene, changed), std::vector<TRect>{changed}) << cubes;
    EXPECT_TRUE(StepDamage(before, scene, TRect{}).empty()) << cubes;
  }
}

// Tiles: every pixel of the rectangles within the clip and nothing else of the clip but the rest
// of their tiles; rows of tiles joined where their runs line up; no overlaps.
TEST(TileRects, CoverTheTouchedTilesOnceAndNoOthers) {
  // T is the tile size, so the cases scale with it.
  constexpr std::int32_t T = kDamageTile;
  struct Case {
    const char* name;
    std::vector<TRect> rects;
    TRect clip;
    std::vector<TRect> expected;
  };
  // In "a run and a column", tile row 0 joins into one run from 0 to 3T. The column then covers
  // only tile rows 1 and 2 at x 2T, so tile (2, 0) is covered once. In "clipped", the covered
  // tiles are cut to the clip.
  const Case cases[] = {
      {"one pixel", {{5, 5, 6, 6}}, {0, 0, 4 * T, 4 * T}, {{0, 0, T, T}}},
      {"across four tiles",
       {{T - 1, T - 1, T + 1, T + 1}},
       {0, 0, 4 * T, 4 * T},
       {{0, 0, 2 * T, 2 * T}}},
      {"a run and a column",
       {{1, 1, 3 * T - 1, 2}, {2 * T + 1, 1, 2 * T + 2, 3 * T - 1}},
       {0, 0, 4 * T, 4 * T},
       {{0, 0, 3 * T, T}, {2 * T, T, 3 * T, 3 * T}}},
      {"clipped",
       {{-10, -10, 10 * T, 10}},
       {T / 2, 5, 2 * T + 3, 3 * T},
       {{T / 2, 5, 2 * T + 3, T}}},
      {"outside the clip", {{3 * T, 3 * T, 4 * T, 4 * T}}, {0, 0, 2 * T, 2 * T}, {}},
      {"nothing", {}, {0, 0, 2 * T, 2 * T}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TileRects(c.rects, c.clip), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quarlo
