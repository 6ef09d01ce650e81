/*
 * Tests of the juggle's frame step and start, all on a 1024x768 scene unless noted. FixedSeed or
 * SetFixedSeed is set before ComputeScene and InitializeJuggle, so the random throws and spins
 * repeat from run to run. The SixCubes fixture parks every cube but cube 0 and throws that one by
 * hand. Fly then records cube 0's position at each Tick until its catch. Other tests check
 * one-beat-per-frame juggles, the start layout, restarts, and that erasing each cube's drawn box
 * gives the same frames as erasing whole squares.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "FixedSeed.h"
#include "juggle/Juggle.h"
#include "juggle/SceneScale.h"
#include "juggle/ThrowPattern.h"
#include "platform/Random.h"

namespace quarlo {
namespace {

constexpr std::int32_t kParked = -1000000;  // a Tick that keeps a cube waiting

// A started six-cube juggle on 1024x768 in which cube 0 is set up for one throw and every
// other cube waits.
class SixCubes : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the scene is built; TearDown clears it so no later test inherits the seed.
    SetFixedSeed(99);
    ComputeScene(scene, 1024, 768);
    InitializeJuggle(scene);
    for (TCube& cube : scene.Cubes) cube.Tick = kParked;
  }
  void TearDown() override { SetFixedSeed(std::nullopt); }

  void Throw(std::int32_t height, std::uint8_t hand, std::int32_t from_x) {
    TCube& cube = scene.Cubes[0];
    // Cube 0 starts from from_x at the hand's height. Tick 0 makes the next ProcessNextFrame start
    // the throw.
    MoveCubeTo(cube, from_x);
    cube.Throw = height;
    cube.Hand = hand;
    cube.Tick = 0;
  }
  static void MoveCubeTo(TCube& cube, std::int32_t x) {
    const double dx = x - cube.X;
    cube.X = x;
    // Every vertex shifts by the same dx, so the cube's shape travels with its centre. Moving from
    // 244 to 126 adds -118 to each x.
    for (std::size_t i = 0; i < 8; ++i) cube.Vertices[i].x += dx;
  }
  // Positions of cube 0 after the step that handled each Tick, until its catch.
  std::map<std::int32_t, std::pair<double, double>> Fly() {
    std::map<std::int32_t, std::pair<double, double>> path;
    // Each entry is keyed by the Tick before the step, so the last key is the Tick handled when
    // the cube was caught. The guard of 1000 steps bounds a throw that never comes down.
    for (int guard = 0; guard < 1000; ++guard) {
      const std::int32_t tick = scene.Cubes[0].Tick;
      ProcessNextFrame(scene);
      path[tick] = {scene.Cubes[0].X, scene.Cubes[0].Y};
      if (scene.Cubes[0].Tick == 0) break;  // caught and thrown again
    }
    return path;
  }

  Scene scene;
};

TEST_F(SixCubes, ThreeCaughtByTheRightHand) {
  // Hand positions for 1024x768 on which the expected paths below rest; y 737 is the hands'
  // height.
  ASSERT_EQ(scene.LeftHandX, 126);
  ASSERT_EQ(scene.RightHandX, 244);
  // A three thrown from the left hand at 126: it flies 20 frames and lands at 339, beyond the
  // right hand. Ticks 21 to 23 carry it back in to 244, and Tick 23 is the catch.
  Throw(3, 1, 126);
  auto path = Fly();
  EXPECT_EQ(scene.Cubes[0].FlightFrames, 20);
  const std::map<std::int32_t, std::pair<double, double>> expected = {
      {0, {126, 737}},  {1, {136, 729}},  {10, {232, 696}}, {20, {339, 737}},
      {21, {316, 737}}, {22, {292, 737}}, {23, {244, 737}},
  };
  for (const auto& [tick, position] : expected) EXPECT_EQ(path[tick], position) << "Tick " << tick;
  // Smaller y is higher on the screen: the cube rises to 722 early and is back to 729 one Tick
  // before landing.
  EXPECT_EQ(path[2].second, 722);
  EXPECT_EQ(path[19].second, 729);
  EXPECT_EQ(path.rbegin()->first, 23) << "caught at Tick 23";
}

TEST_F(SixCubes, OneCaughtByTheLeftHand) {
  // A one goes straight across: from 244 it reaches 126 by Tick 6, stays there at Tick 7 and is
  // caught then.
  Throw(1, 0, 244);
  auto path = Fly();
  EXPECT_EQ(path[0], std::make_pair(244.0, 737.0));
  EXPECT_EQ(path[1].second, 734);
  EXPECT_EQ(path[3], std::make_pair(185.0, 733.0));
  EXPECT_EQ(path[6], std::make_pair(126.0, 737.0));
  EXPECT_EQ(path[7], std::make_pair(126.0, 737.0));
  EXPECT_EQ(path.rbegin()->first, 7);
}

TEST_F(SixCubes, TwoCaughtByTheRightHand) {
  // A two from the right hand comes back down at 339 at Tick 12, and Ticks 13 to 15 carry it in to
  // 244.
  Throw(2, 1, 244);
  auto path = Fly();
  EXPECT_EQ(path[6].first, 291);
  EXPECT_EQ(path[12].first, 339);
  EXPECT_EQ(path[13].first, 316);
  EXPECT_EQ(path[14].first, 292);
  EXPECT_EQ(path[15].first, 244);
  EXPECT_EQ(path.rbegin()->first, 15);
}

TEST_F(SixCubes, ElevenPeaksNearTheTop) {
  Throw(11, 0, 244);
  auto path = Fly();
  EXPECT_EQ(path.rbegin()->first, 87);
  // The peak is the smallest y. An eleven caught at Tick 87 peaks at Tick 42, within one pixel of
  // 707 above the hands.
  const auto top = std::min_element(path.begin(), path.end(), [](const auto& a, const auto& b) {
    return a.second.second < b.second.second;
  });
  EXPECT_EQ(top->first, 42);
  EXPECT_NEAR(top->second.second, 737 - 707, 1);
}

TEST_F(SixCubes, CarryZeroesSpinsAndCatchDrawsNewOnes) {
  Throw(3, 1, 126);
  TCube& cube = scene.Cubes[0];
  while (cube.Tick <= 21) ProcessNextFrame(scene);  // handled Tick 21, the first carry
  EXPECT_EQ(cube.SpinX, 0);
  EXPECT_EQ(cube.SpinY, 0);
  EXPECT_EQ(cube.SpinZ, 0);
  while (cube.Tick != 0) ProcessNextFrame(scene);
  EXPECT_NE(cube.SpinX, 0);
  // A catch draws fresh spins, non-zero and under 0.2 in size.
  EXPECT_LT(std::abs(cube.SpinX), 0.2f);
  // The new throw leaves from the hand that caught; an odd one goes to the other hand.
  EXPECT_EQ(cube.X, 244);
  EXPECT_EQ(cube.Hand, cube.Throw % 2 != 0 ? 0 : 1);
}

TEST(FrameStep, OneCubeCrossesAndRests) {
  // A lone cube at seed 1 gets a 45-frame beat and starts with a one from the right hand (Hand 0
  // is the catching hand).
  const FixedSeed fixed_seed(1);
  Scene scene;
  scene.NumCubes = 1;
  ComputeScene(scene, 1024, 768);
  InitializeJuggle(scene);
  TCube& cube = scene.Cubes[0];
  EXPECT_EQ(scene.BeatFrames, 45);
  EXPECT_EQ(cube.Throw, 1);
  EXPECT_EQ(cube.Hand, 0);
  EXPECT_EQ(cube.Tick, 0);
  EXPECT_EQ(cube.X, scene.RightHandX);
  std::vector<double> xs;
  for (int frame = 0; frame < 45; ++frame) {
    ProcessNextFrame(scene);
    xs.push_back(cube.X);
    if (frame == 0) {
      EXPECT_EQ(cube.FlightFrames, 22);
    }
  }
  EXPECT_EQ(cube.Tick, 0) << "caught at Tick 44 and thrown again";
  // The cube reaches the left hand at step 37 and rests there through step 44, the catch. After
  // that it is thrown again toward the right hand.
  EXPECT_EQ(xs[37], scene.LeftHandX);
  EXPECT_GT(xs[36], scene.LeftHandX);
  for (int t = 38; t <= 44; ++t) EXPECT_EQ(xs[static_cast<std::size_t>(t)], scene.LeftHandX);
  EXPECT_EQ(cube.Hand, 1);
}

TEST(FrameStep, OneFramePerBeatHasNoCarryAndNoOne) {
  const FixedSeed fixed_seed(5);
  Scene scene;
  // 44 cubes make the beat one frame long. No throw is a one then, and no cube in flight has all
  // three spins at zero, so no carry phase appears.
  scene.NumCubes = 44;
  ComputeScene(scene, 1024, 768);
  InitializeJuggle(scene);
  ASSERT_EQ(scene.BeatFrames, 1);
  for (int frame = 0; frame < 3000; ++frame) {
    ProcessNextFrame(scene);
    for (const TCube& cube : scene.Cubes) {
      ASSERT_NE(cube.Throw, 1);
      // Spins become 0 only while a hand carries a cube.
      if (cube.Tick > 0) {
        ASSERT_FALSE(cube.SpinX == 0 && cube.SpinY == 0 && cube.SpinZ == 0);
      }
    }
  }
}

TEST(FrameStep, OneCatchPerBeatOnceTheFirstThrowsComeDown) {
  const FixedSeed fixed_seed(3);
  Scene scene;
  ComputeScene(scene, 1024, 768);
  InitializeJuggle(scene);
  for (int frame = 0; frame < 5000; ++frame) {
    ProcessNextFrame(scene);
    const auto caught = std::count_if(scene.Cubes.begin(), scene.Cubes.end(),
                                      [](const TCube& cube) { return cube.Tick == 0; });
    // Throws leave only at beat starts, one per beat, from the first frame on.
    const bool beat_start = (frame + 1) % scene.BeatFrames == 0;
    ASSERT_EQ(caught, beat_start ? 1 : 0) << "frame " << frame;
  }
}

// The frames of a juggle, as hashes, whether it ever strayed, and how many pixels its steps erased.
struct JuggleRun {
  // Hash of the whole frame bitmap after each step.
  std::vector<std::size_t> frames;
  bool strayed = false;
  // Sum of the StepEraseRect areas, taken before each step for every cube.
  std::int64_t erased = 0;
};

// With `stretched`, cube 0 keeps a corner on the edge of its erase square, where a wide pen
// reaches past it.
JuggleRun Juggle(std::int32_t cubes, bool rendered, std::int32_t width, std::int32_t height,
                 bool stretched, bool squares_only) {
  const FixedSeed fixed_seed(17);
  Scene scene;
  scene.NumCubes = cubes;
  scene.Rendered = rendered;
  ComputeScene(scene, width, height);
  InitializeJuggle(scene);
  if (stretched) {
    TCube& cube = scene.Cubes[0];
    // With no spin, the vertex placed at X - CubeRadius stays on the left edge of the cube's erase
    // square.
    cube.SpinX = cube.SpinY = cube.SpinZ = 0;
    cube.Vertices[0] = {cube.X - static_cast<double>(scene.CubeRadius), cube.Y, cube.Z};
  }
  scene.Strayed = squares_only;  // the frame step's erase squares, every frame
  JuggleRun run;
  // Read after each step, so every hash covers the frame that step produced.
  const std::span<const Pixel> pixels = scene.FrameBitmap.Pixels();
  for (int frame = 0; frame < 300; ++frame) {
    for (std::size_t i = 0; i < scene.Cubes.size(); ++i) {
      const TRect erased = StepEraseRect(scene, i);
      run.erased += std::int64_t{erased.Width()} * erased.Height();
    }
    ProcessNextFrame(scene);
    run.frames.push_back(std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(Pixel))));
    run.strayed = run.strayed || scene.Strayed;
  }
  return run;
}

// Erasing where each cube was drawn leaves the frames that erasing the squares leaves, with fewer
// pixels; once a wide pen reaches past a square, the squares take over.
TEST(FrameStep, ErasingTheDrawnBoxesLeavesTheSquaresFrames) {
  struct Case {
    std::int32_t cubes;
    bool rendered;
    std::int32_t width;
    std::int32_t height;
    bool stretched;
  };
  // Four cases: the default scene, 40 cubes on a small screen, and wire-frame at 1920x1080. The
  // last is wire-frame with cube 0 stretched, the only case expected to stray.
  for (const Case& c : {Case{6, true, 1024, 768, false}, Case{40, true, 320, 240, false},
                        Case{6, false, 1920, 1080, false}, Case{6, false, 1024, 768, true}}) {
    const JuggleRun boxes = Juggle(c.cubes, c.rendered, c.width, c.height, c.stretched, false);
    const JuggleRun squares = Juggle(c.cubes, c.rendered, c.width, c.height, c.stretched, true);
    ASSERT_EQ(boxes.frames.size(), squares.frames.size());
    for (std::size_t frame = 0; frame < boxes.frames.size(); ++frame) {
      ASSERT_EQ(boxes.frames[frame], squares.frames[frame]) << c.cubes << " frame " << frame;
    }
    EXPECT_EQ(boxes.strayed, c.stretched) << c.cubes;
    // Erasing drawn boxes must cover fewer pixels than erasing squares, even where straying hands
    // the work to the squares.
    EXPECT_LT(boxes.erased, squares.erased) << c.cubes;
  }
}

TEST(JuggleStart, SixCubesInTheHands) {
  const FixedSeed fixed_seed(11);
  Scene scene;
  ComputeScene(scene, 1024, 768);
  InitializeJuggle(scene);
  const std::int32_t hues[] = {0, 42, 85, 127, 170, 212};
  for (std::size_t i = 0; i < 6; ++i) {
    const TCube& cube = scene.Cubes[i];
    // Even cubes start in the right hand at 244 and odd ones in the left at 126. Ticks 0, -8, ...
    // -40 space their first throws.
    EXPECT_EQ(cube.X, i % 2 == 0 ? 244 : 126) << i;
    EXPECT_EQ(cube.Y, 737) << i;
    EXPECT_EQ(cube.Tick, -8 * static_cast<std::int32_t>(i)) << i;
    EXPECT_EQ(cube.Hue, hues[i]) << i;
    EXPECT_EQ(cube.Lum, 128);
    EXPECT_EQ(cube.Sat, 255);
    const bool odd_throw = cube.Throw % 2 != 0;
    // Hand is the hand that catches: an odd throw crosses, so an even cube with an odd throw gets
    // 0 and with an even throw gets 1.
    EXPECT_EQ(cube.Hand, (i % 2 == 0) == odd_throw ? 0 : 1) << i;
    for (float spin : {cube.SpinX, cube.SpinY, cube.SpinZ}) {
      EXPECT_GE(spin, -0.2f);
      EXPECT_LT(spin, 0.2f);
    }
  }
  EXPECT_EQ(scene.LightSource, (TVertex{370, 0, 100}));
  EXPECT_EQ(scene.Origin, (TVertex{0, 0, 0}));
}

TEST(JuggleStart, FrameIsBlackButForTheCubes) {
  Scene scene;
  ComputeScene(scene, 1024, 768);
  InitializeJuggle(scene);
  const TBitmap& bitmap = scene.FrameBitmap;
  // Two pixels beyond the cube radius allow for edges that reach past the radius.
  const auto radius = static_cast<std::int32_t>(scene.CubeRadius) + 2;
  std::int64_t lit = 0;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.ColorAt(x, y) == clBlack) continue;
      ++lit;
      const bool near_a_hand =
          std::abs(x - scene.LeftHandX) <= radius || std::abs(x - scene.RightHandX) <= radius;
      // Any lit pixel must lie within that distance of a hand's x and of the hands' height. The
      // 500-pixel floor below shows the cubes were drawn at all.
      ASSERT_TRUE(near_a_hand && std::abs(y - 737) <= radius) << x << "," << y;
    }
  }
  EXPECT_GT(lit, 500);
}

TEST(JuggleStart, RestartKeepsColoursAndSchedule) {
  const FixedSeed fixed_seed(21);
  Scene scene;
  ComputeScene(scene, 1024, 768);
  InitializeJuggle(scene);
  for (int frame = 0; frame < 100; ++frame) ProcessNextFrame(scene);
  const std::string schedule = scene.JuggleState;
  InitializeJuggle(scene);
  // A restart draws a new schedule: not the starting "111111000000", but still six throws in the
  // same length.
  EXPECT_NE(scene.JuggleState, "111111000000");
  EXPECT_EQ(std::count(scene.JuggleState.begin(), scene.JuggleState.end(), '1'), 6);
  EXPECT_EQ(scene.JuggleState.size(), schedule.size());
  for (std::size_t i = 0; i < 6; ++i) {
    // Positions and Ticks go back to the start layout while the colours stay, as Hue 127 for cube
    // 3 shows.
    EXPECT_EQ(scene.Cubes[i].Tick, -8 * static_cast<std::int32_t>(i));
    EXPECT_EQ(scene.Cubes[i].X, i % 2 == 0 ? 244 : 126);
  }
  EXPECT_EQ(scene.Cubes[3].Hue, 127);
  for (int frame = 0; frame < 2000; ++frame) ProcessNextFrame(scene);  // must not fail
}

}  // namespace
}  // namespace quarlo
