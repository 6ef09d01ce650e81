// Speed of the software raster at the sizes the saver draws on a full-HD bitmap: cube faces and
// edges of about 30 pixels (a few cubes) and of 5 (a thousand).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "raster/Canvas.h"

namespace quarlo {
namespace {

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr std::int32_t kCubeSize = 30;
constexpr std::size_t kShapes = 1024;  // a power of two, cycled through

// kShapes quadrilaterals: squares of `size` at random places and angles, all on the bitmap.
std::vector<std::array<TPoint, 4>> CubeFaces(std::int32_t size = kCubeSize) {
  // The fixed seed gives every run and every benchmark the same faces, so timings stay comparable.
  std::mt19937 engine(7);
  // Centres stay at least `size` from each edge. The corners lie `size`/√2 from the centre, so
  // with size 30 a centre x in [30, 1889] puts corner x in about [9, 1910].
  std::uniform_int_distribution<std::int32_t> x(size, kWidth - size - 1);
  std::uniform_int_distribution<std::int32_t> y(size, kHeight - size - 1);
  // A quarter turn covers every orientation, because a square looks the same after each 90
  // degrees.
  std::uniform_real_distribution<double> angle(0.0, std::numbers::pi / 2);
  std::vector<std::array<TPoint, 4>> faces(kShapes);
  for (auto& face : faces) {
    const TPoint centre{x(engine), y(engine)};
    const double turn = angle(engine);
    for (std::size_t k = 0; k < face.size(); ++k) {
      // Corner k sits k quarter turns past `turn`, so the four corners go round the centre in
      // order.
      const double a = turn + std::numbers::pi / 2 * static_cast<double>(k);
      // Half the diagonal of a square of side `size`: 30 gives 42.4 / 2 ≈ 21.2.
      const double radius = size / std::numbers::sqrt2;
      face[k] = TPoint{centre.X + static_cast<std::int32_t>(std::lround(radius * std::cos(a))),
                       centre.Y + static_cast<std::int32_t>(std::lround(radius * std::sin(a)))};
    }
  }
  return faces;
}

void BM_FillRect(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  TBitmap bitmap(kWidth, kHeight);
  TCanvas& canvas = bitmap.Canvas();
  const auto faces = CubeFaces();
  std::size_t i = 0;
  for (auto _ : state) {
    // The full-width argument always draws from the origin; the small one walks through the first
    // corners of the faces.
    const TPoint at = side >= kHeight ? TPoint{} : faces[i++ % kShapes][0];
    canvas.FillRect(TRect{at.X, at.Y, at.X + side, at.Y + side});
    // Forces the bitmap writes to count as used, so the fill is not dropped as dead.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillRect)->Arg(kCubeSize)->Arg(kWidth)->ArgName("side");

void BM_LineTo(benchmark::State& state) {
  TBitmap bitmap(kWidth, kHeight);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Pen.Width = static_cast<std::int32_t>(state.range(0));
  const auto faces = CubeFaces(static_cast<std::int32_t>(state.range(1)));
  std::size_t i = 0;
  for (auto _ : state) {
    // Corner 0 to corner 1 is one side of a face, an edge about `size` pixels long.
    const auto& face = faces[i++ % kShapes];
    canvas.MoveTo(face[0].X, face[0].Y);
    canvas.LineTo(face[1].X, face[1].Y);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
// Each pen width is run with each face size, four cases in all.
BENCHMARK(BM_LineTo)->ArgsProduct({{1, 3}, {kCubeSize, 5}})->ArgNames({"pen", "size"});

void BM_Polygon(benchmark::State& state) {
  TBitmap bitmap(kWidth, kHeight);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Pen.Width = static_cast<std::int32_t>(state.range(0));
  const auto faces = CubeFaces(static_cast<std::int32_t>(state.range(1)));
  std::size_t i = 0;
  for (auto _ : state) {
    canvas.Polygon(faces[i++ % kShapes]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Polygon)->ArgsProduct({{1, 3}, {kCubeSize, 5}})->ArgNames({"pen", "size"});

}  // namespace
}  // namespace quarlo
