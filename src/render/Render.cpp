#include "render/Render.h"

#include <array>
#include <cmath>

#include "render/ColorConv.h"
#include "render/CubeGeometry.h"
#include "render/VectorMath.h"

namespace quarlo {
namespace {

using Extended = long double;
using Scratch = std::array<TVertex, kVertexCount>;

// Corners turn about the cube's centre, normals about the origin, as pure directions.
const TVertex& Pivot(std::size_t j, const TVertex& centre, const TVertex& origin) {
  return j < kCornerCount ? centre : origin;
}

// Far enough outside any bitmap to be clipped, near enough to stay clear of integer overflow.
std::int32_t ToPixel(double coordinate) {
  constexpr double kLimit = 1 << 28;
  const double rounded = std::nearbyint(coordinate);
  if (!(rounded > -kLimit)) return -(1 << 28);
  if (!(rounded < kLimit)) return 1 << 28;
  return static_cast<std::int32_t>(rounded);
}

void RotateCube(TCube& cube, const TVertex& origin, Scratch& a, Scratch& b) {
  const Extended sx = std::sin(Extended{cube.SpinX});
  const Extended cx = std::cos(Extended{cube.SpinX});
  const Extended sy = std::sin(Extended{cube.SpinY});
  const Extended cy = std::cos(Extended{cube.SpinY});
  const Extended sz = std::sin(Extended{cube.SpinZ});
  const Extended cz = std::cos(Extended{cube.SpinZ});
  const TVertex centre{cube.X, cube.Y, cube.Z};
  TVertices& v = cube.Vertices;

  for (std::size_t j = 0; j < kVertexCount; ++j) {  // about x
    const TVertex& p = Pivot(j, centre, origin);
    const Extended dy = Extended{v[j].y} - p.y;
    const Extended dz = Extended{v[j].z} - p.z;
    a[j] = {v[j].x, static_cast<double>(dy * cx - dz * sx + p.y),
            static_cast<double>(dy * sx + dz * cx + p.z)};
  }
  for (std::size_t j = 0; j < kVertexCount; ++j) {  // about y
    const TVertex& p = Pivot(j, centre, origin);
    const Extended dx = Extended{a[j].x} - p.x;
    const Extended dz = Extended{a[j].z} - p.z;
    b[j] = {static_cast<double>(dx * cy + dz * sy + p.x), a[j].y,
            static_cast<double>(-dx * sy + dz * cy + p.z)};
  }
  for (std::size_t j = 0; j < kVertexCount; ++j) {  // about z
    const TVertex& p = Pivot(j, centre, origin);
    const Extended dx = Extended{b[j].x} - p.x;
    const Extended dy = Extended{b[j].y} - p.y;
    v[j] = {static_cast<double>(dx * cz - dy * sz + p.x),
            static_cast<double>(dx * sz + dy * cz + p.y), b[j].z};
  }

  std::uint8_t far = 0;
  for (std::uint8_t j = 1; j < kCornerCount; ++j) {
    if (v[j].z < v[far].z) far = j;
  }
  cube.FarCorner = far;
}

}  // namespace

void RotateCubes(std::span<TCube> cubes, const TVertex& origin) {
  Scratch a;
  Scratch b;
  for (TCube& cube : cubes) RotateCube(cube, origin, a, b);
}

void DrawFace(const TCube& cube, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3,
              const TVertex& light_source, TCanvas& canvas) {
  const std::uint8_t far = cube.FarCorner;
  if (far == c0 || far == c1 || far == c2 || far == c3) return;  // turned away from the viewer
  const TVertices& v = cube.Vertices;
  const TVertex light = UnitVector(Subtract(light_source, v[c0]));
  const TVertex normal = v[kFirstNormal + c0];
  const float d = DotProduct(normal, light);
  const std::int32_t lum = d > 0 ? 60 + static_cast<std::int32_t>(150 * Extended{d}) : 60;
  const TColor color = TripleToColor(HLSToRGB({cube.Hue, lum, cube.Sat}));
  canvas.Pen.Color = color;
  canvas.Brush.Color = color;
  const std::array<TPoint, 4> points = {{
      {ToPixel(v[c0].x), ToPixel(v[c0].y)},
      {ToPixel(v[c1].x), ToPixel(v[c1].y)},
      {ToPixel(v[c2].x), ToPixel(v[c2].y)},
      {ToPixel(v[c3].x), ToPixel(v[c3].y)},
  }};
  canvas.Polygon(points);
}

void DrawEdge(const TCube& cube, std::int32_t first, std::int32_t second, TCanvas& canvas) {
  canvas.Pen.Color = TripleToColor(HLSToRGB({cube.Hue, cube.Lum, cube.Sat}));
  const TVertex& a = cube.Vertices[static_cast<std::size_t>(first)];
  const TVertex& b = cube.Vertices[static_cast<std::size_t>(second)];
  canvas.MoveTo(ToPixel(a.x), ToPixel(a.y));
  canvas.LineTo(ToPixel(b.x), ToPixel(b.y));
}

void DrawCubes(std::span<const TCube> cubes, const RenderSettings& settings, TCanvas& canvas) {
  for (const TCube& cube : cubes) {
    if (settings.Rendered) {
      for (const auto& face : kFaces) {
        DrawFace(cube, face[0], face[1], face[2], face[3], settings.LightSource, canvas);
      }
    } else {
      for (const auto& edge : kEdges) DrawEdge(cube, edge[0], edge[1], canvas);
    }
  }
}

void RenderCubes(std::span<TCube> cubes, const RenderSettings& settings, TCanvas& canvas) {
  RotateCubes(cubes, settings.Origin);
  DrawCubes(cubes, settings, canvas);
}

}  // namespace quarlo
