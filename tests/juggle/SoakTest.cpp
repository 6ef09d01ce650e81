// Long runs of the juggle with the schedule's and the cubes' invariants checked at every frame;
// under the sanitizers they also show that nothing reads or writes out of bounds.
#include <gtest/gtest.h>

#include <algorithm>

#include "FixedSeed.h"
#include "juggle/Juggle.h"
#include "juggle/SceneScale.h"
#include "platform/Random.h"

namespace quarlo {
namespace {

struct SoakCase {
  std::int32_t cubes;
  bool rendered;
  std::int32_t width, height;
  int frames;
};

void PrintTo(const SoakCase& c, std::ostream* os) {
  *os << c.cubes << " cubes " << (c.rendered ? "solid" : "wire") << " " << c.width << "x"
      << c.height << " for " << c.frames << " frames";
}

class Soak : public testing::TestWithParam<SoakCase> {};

TEST_P(Soak, InvariantsHoldEveryFrame) {
  const SoakCase& c = GetParam();
  const FixedSeed fixed_seed(2026);
  Scene scene;
  scene.NumCubes = c.cubes;
  scene.Rendered = c.rendered;
  ComputeScene(scene, c.width, c.height);
  InitializeJuggle(scene);
  const std::int32_t beat = scene.BeatFrames;
  // The widest a cube gets from a hand: the landing point ArcWidth outside it.
  const double reach = scene.ArcWidth + 1;
  for (int frame = 0; frame < c.frames; ++frame) {
    ProcessNextFrame(scene);
    const std::string& state = scene.JuggleState;
    ASSERT_EQ(std::count(state.begin(), state.end(), '1'), c.cubes) << "frame " << frame;
    ASSERT_EQ(state[0], '1') << "frame " << frame;
    int thrown_now = 0;
    for (const TCube& cube : scene.Cubes) {
      ASSERT_GE(cube.Throw, beat == 1 ? 2 : 1);
      ASSERT_LE(cube.Throw, scene.MaxThrow);
      ASSERT_LT(cube.Tick, beat * cube.Throw) << "frame " << frame;
      ASSERT_GE(cube.X, scene.LeftHandX - reach);
      ASSERT_LE(cube.X, scene.RightHandX + reach);
      ASSERT_LE(cube.Y, scene.SceneHeight);
      ASSERT_GE(cube.Y, 0);
      thrown_now += cube.Tick == 0 ? 1 : 0;
    }
    // One throw at the start of every beat, none in between.
    ASSERT_EQ(thrown_now, (frame + 1) % beat == 0 ? 1 : 0) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(LongRuns, Soak,
                         testing::Values(SoakCase{1000, true, 1024, 768, 5000},
                                         SoakCase{6, true, 1024, 768, 100000},
                                         SoakCase{6, false, 1920, 1080, 20000},
                                         SoakCase{44, true, 1024, 768, 20000},
                                         SoakCase{1, false, 800, 600, 20000}));

}  // namespace
}  // namespace quarlo
