/*
 * Tests the throw scheduler, which keeps a string of '1's and '0's for which future beats already
 * have a cube landing. PlaceThrow drops the front position, shifts the rest forward and marks
 * where the new throw lands; GetNextThrow picks a height, drawing from Random only when the first
 * choice is blocked. The tests trace a three-cube example by hand, check the forced cases for one
 * and two cubes, and run long random sequences while checking the state's invariants.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FixedSeed.h"
#include "juggle/SceneScale.h"
#include "juggle/ThrowPattern.h"
#include "platform/Random.h"

namespace quarlo {
namespace {

// Sizing is computed first because the beat, MaxThrow and the starting state all come from
// ComputeScene.
void Start(Scene& scene, std::int32_t cubes) {
  scene.NumCubes = cubes;
  ComputeScene(scene, 1024, 8);
}

TEST(ThrowPattern, ThreeCubeExampleStepByStep) {
  Scene scene;
  Start(scene, 3);
  ASSERT_EQ(scene.BeatFrames, 14);
  ASSERT_EQ(scene.JuggleState, "111000");
  struct Step {
    std::int32_t throw_height;
    const char* after;
  };
  // Beats 0 to 3 find position 2 taken, so their heights are drawn; here they are placed.
  const Step steps[] = {{4, "110100"}, {2, "111000"}, {5, "110010"}, {3, "101100"}};
  for (const Step& step : steps) {
    // Index 1 is the next beat's landing slot, so a throw of 1 is blocked on each of these beats.
    EXPECT_EQ(scene.JuggleState[1], '1');
    // A throw of h drops position 0, shifts left and sets index h - 1: "111000" becomes "11000_"
    // and then "110100" for h = 4.
    PlaceThrow(scene, step.throw_height);
    EXPECT_EQ(scene.LastThrow, step.throw_height);
    EXPECT_EQ(scene.JuggleState, step.after);
  }
  // Beat 4: position 2 is free, so the first choice 1 is taken without a draw.
  const FixedSeed fixed_seed(7);
  GetNextThrow(scene);
  EXPECT_EQ(scene.LastThrow, 1);
  EXPECT_EQ(scene.JuggleState, "111000");
  // After the reseed, the first Random() result must equal the value that followed GetNextThrow;
  // if GetNextThrow had drawn, that value would have been the second in the sequence.
  const double next = Random();
  SetFixedSeed(7);
  EXPECT_EQ(Random(), next) << "the first choice must not draw";
}

TEST(ThrowPattern, OneCubeAlwaysThrowsOne) {
  Scene scene;
  Start(scene, 1);
  for (int i = 0; i < 100; ++i) {
    GetNextThrow(scene);
    ASSERT_EQ(scene.LastThrow, 1);
    ASSERT_EQ(scene.JuggleState, "10");
  }
}

// With two cubes the state starts as "1100", so index 1 is taken and a throw of 1 is impossible;
// the 50 seeds exercise both draws.
TEST(ThrowPattern, TwoCubesFirstThrowIsTwoOrThree) {
  const FixedSeed fixed_seed(1);
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    SetFixedSeed(seed);
    Scene scene;
    Start(scene, 2);
    GetNextThrow(scene);
    EXPECT_TRUE(scene.LastThrow == 2 || scene.LastThrow == 3) << scene.LastThrow;
  }
}

TEST(ThrowPattern, FirstThrowsComeDownAfterTheLastStartingCube) {
  for (std::int32_t cubes : {3, 6, 20}) {
    Scene scene;
    Start(scene, cubes);
    for (std::int32_t k = 0; k < cubes; ++k) {
      GetNextThrow(scene);
      // The k-th throw must clear the starting cubes still waiting, so with 3 cubes the first
      // three throws are at least 3, 2 and 1.
      EXPECT_GE(scene.LastThrow, cubes - k) << cubes << " cubes, cube " << k;
    }
  }
}

TEST(ThrowPattern, InvariantsHoldOverLongRuns) {
  const FixedSeed fixed_seed(12345);
  for (std::int32_t cubes : {1, 2, 3, 6, 43, 44, 100, 1000}) {
    Scene scene;
    Start(scene, cubes);
    const std::size_t length = scene.JuggleState.size();
    // Fewer steps for 100 cubes and more because each step works on a much longer state string.
    const int steps = cubes >= 100 ? 20000 : 100000;
    for (int i = 0; i < steps; ++i) {
      GetNextThrow(scene);
      // At one frame per beat a throw of 1 is never chosen, and index 1 stays occupied after every
      // throw.
      ASSERT_GE(scene.LastThrow, scene.BeatFrames == 1 ? 2 : 1) << cubes << " cubes, step " << i;
      ASSERT_LE(scene.LastThrow, scene.MaxThrow);
      ASSERT_EQ(scene.JuggleState.size(), length);
      ASSERT_EQ(scene.JuggleState[0], '1');
      if (scene.BeatFrames == 1) {
        ASSERT_EQ(scene.JuggleState[1], '1');
      }
      ASSERT_EQ(std::count(scene.JuggleState.begin(), scene.JuggleState.end(), '1'), cubes);
    }
  }
}

}  // namespace
}  // namespace quarlo
