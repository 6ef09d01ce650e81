// The saver's per-frame cost: erase, move, catch and draw every cube, as the timer runs it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "juggle/Juggle.h"
#include "juggle/SceneScale.h"
#include "platform/Random.h"

namespace quarlo {
namespace {

// Arguments: cubes, screen width, screen height, rendered (1) or wire-frame (0).
void StartJuggle(const benchmark::State& state, Scene& scene) {
  SetFixedSeed(1);
  scene.NumCubes = static_cast<std::int32_t>(state.range(0));
  scene.Rendered = state.range(3) != 0;
  ComputeScene(scene, static_cast<std::int32_t>(state.range(1)),
               static_cast<std::int32_t>(state.range(2)));
  InitializeJuggle(scene);
  for (int frame = 0; frame < 200; ++frame) ProcessNextFrame(scene);  // past the first throws
}

void BM_ProcessNextFrame(benchmark::State& state) {
  Scene scene;
  StartJuggle(state, scene);
  for (auto _ : state) {
    ProcessNextFrame(scene);
    benchmark::DoNotOptimize(scene.FrameBitmap.Scanline(0));
  }
  state.SetLabel(scene.Rendered ? "solid" : "wire");
}

void Arguments(benchmark::internal::Benchmark* b) {
  for (std::int64_t rendered : {1, 0}) {
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
      for (std::int64_t cubes : {6, 100, 1000}) b->Args({cubes, w, h, rendered});
    }
  }
}

BENCHMARK(BM_ProcessNextFrame)->Apply(Arguments)->Unit(benchmark::kMicrosecond);

// As the saver's timer runs it: each step after 35 ms asleep, when the rows it erases and draws
// have mostly left the caches. Compare its CPU time with BM_ProcessNextFrame's.
void BM_ProcessNextFrameAfterSleep(benchmark::State& state) {
  Scene scene;
  StartJuggle(state, scene);
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(35));
    state.ResumeTiming();
    ProcessNextFrame(scene);
    benchmark::DoNotOptimize(scene.FrameBitmap.Scanline(0));
  }
}

BENCHMARK(BM_ProcessNextFrameAfterSleep)
    ->Args({6, 1920, 1080, 1})
    ->Args({6, 3840, 2160, 1})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quarlo
