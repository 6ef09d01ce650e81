#include "render/Render.h"

#include <array>
#include <cmath>

#include "render/ColorConv.h"
#include "render/CubeGeometry.h"
#include "render/VectorMath.h"

namespace quarlo {
namespace {

using Scratch = std::array<TVertex, kVertexCount>;

// Corners turn about the cube's centre, normals about the origin, as pure directions.
const TVertex& Pivot(std::size_t j, const TVertex& centre, const TVertex& origin) {
  return j < kCornerCount ? centre : origin;
}

// Far enough outside any bitmap to be clipped, near enough to stay clear of integer overflow.
// rint rounds as nearbyint does in the default rounding mode, inline rather than through libm.
std::int32_t ToPixel(double coordinate) {
  constexpr double kLimit = 1 << 28;
  const double rounded = std::rint(coordinate);
  if (!(rounded > -kLimit)) return -(1 << 28);
  if (!(rounded < kLimit)) return 1 << 28;
  return static_cast<std::int32_t>(rounded);
}

// Double precision is plenty for the turns (the results are stored as doubles either way), and
// it keeps the 42 updates per cube in vector registers.
void RotateCube(TCube& cube, const TVertex& origin, Scratch& a, Scratch& b) {
  const double sx = std::sin(double{cube.SpinX});
  const double cx = std::cos(double{cube.SpinX});
  const double sy = std::sin(double{cube.SpinY});
  const double cy = std::cos(double{cube.SpinY});
  const double sz = std::sin(double{cube.SpinZ});
  const double cz = std::cos(double{cube.SpinZ});
  const TVertex centre{cube.X, cube.Y, cube.Z};
  TVertices& v = cube.Vertices;

  for (std::size_t j = 0; j < kVertexCount; ++j) {  // about x
    const TVertex& p = Pivot(j, centre, origin);
    const double dy = v[j].y - p.y;
    const double dz = v[j].z - p.z;
    a[j] = {v[j].x, dy * cx - dz * sx + p.y, dy * sx + dz * cx + p.z};
  }
  for (std::size_t j = 0; j < kVertexCount; ++j) {  // about y
    const TVertex& p = Pivot(j, centre, origin);
    const double dx = a[j].x - p.x;
    const double dz = a[j].z - p.z;
    b[j] = {dx * cy + dz * sy + p.x, a[j].y, -dx * sy + dz * cy + p.z};
  }
  for (std::size_t j = 0; j < kVertexCount; ++j) {  // about z
    const TVertex& p = Pivot(j, centre, origin);
    const double dx = b[j].x - p.x;
    const double dy = b[j].y - p.y;
    v[j] = {dx * cz - dy * sz + p.x, dx * sz + dy * cz + p.y, b[j].z};
  }

  std::uint8_t far = 0;
  for (std::uint8_t j = 1; j < kCornerCount; ++j) {
    if (v[j].z < v[far].z) far = j;
  }
  cube.FarCorner = far;
}

// For each corner, the three faces that do not hold it, in drawing order: the faces a cube shows
// when that corner is the far one. Looking them up spares DrawCubes a branch per face that no
// predictor can learn, half the faces being turned away.
constexpr std::array<std::array<std::uint8_t, 3>, kCornerCount> kFacesShown = [] {
  std::array<std::array<std::uint8_t, 3>, kCornerCount> shown{};
  for (std::uint8_t corner = 0; corner < kCornerCount; ++corner) {
    std::size_t count = 0;
    for (std::uint8_t face = 0; face < kFaces.size(); ++face) {
      const auto& c = kFaces[face];
      if (c[0] == corner || c[1] == corner || c[2] == corner || c[3] == corner) continue;
      shown[corner][count++] = face;
    }
  }
  return shown;
}();

TColor EdgeColor(const TCube& cube) {
  return TripleToColor(HLSToRGB({cube.Hue, cube.Lum, cube.Sat}));
}

// The colour of the face whose first corner is c0: its hue, lit by the angle to the light.
TColor FaceColor(const TCube& cube, std::uint8_t c0, const TVertex& light_source) {
  const TVertices& v = cube.Vertices;
  const TVertex light = UnitVector(Subtract(light_source, v[c0]));
  const TVertex normal = v[kFirstNormal + c0];
  const float d = DotProduct(normal, light);
  // 150 d is exact in double precision (a float's 24 bits times 8), so truncating it matches
  // extended precision without switching the x87 rounding mode.
  const float lit = d > 0 ? d : 0.0f;  // a select, not a branch
  const std::int32_t lum = 60 + static_cast<std::int32_t>(150 * double{lit});
  return TripleToColor(HLSToRGB({cube.Hue, lum, cube.Sat}));
}

void FillFace(const TCube& cube, const std::array<std::uint8_t, 4>& corners, TColor color,
              TCanvas& canvas) {
  const TVertices& v = cube.Vertices;
  canvas.Pen.Color = color;
  canvas.Brush.Color = color;
  std::array<TPoint, 4> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = {ToPixel(v[corners[i]].x), ToPixel(v[corners[i]].y)};
  }
  canvas.Polygon(points);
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
  FillFace(cube, {c0, c1, c2, c3}, FaceColor(cube, c0, light_source), canvas);
}

void DrawEdge(const TCube& cube, std::int32_t first, std::int32_t second, TCanvas& canvas) {
  canvas.Pen.Color = EdgeColor(cube);
  const TVertex& a = cube.Vertices[static_cast<std::size_t>(first)];
  const TVertex& b = cube.Vertices[static_cast<std::size_t>(second)];
  canvas.MoveTo(ToPixel(a.x), ToPixel(a.y));
  canvas.LineTo(ToPixel(b.x), ToPixel(b.y));
}

void DrawCubes(std::span<const TCube> cubes, const RenderSettings& settings, TCanvas& canvas,
               std::span<TRect> drawn) {
  const bool each = drawn.size() == cubes.size();
  TRect changed = each ? canvas.TakeChangedRect() : TRect{};
  for (std::size_t index = 0; index < cubes.size(); ++index) {
    const TCube& cube = cubes[index];
    if (settings.Rendered) {
      // The three colours first: their square roots and divisions then overlap.
      const auto& shown = kFacesShown[cube.FarCorner];
      std::array<TColor, 3> colors;
      for (std::size_t i = 0; i < shown.size(); ++i) {
        colors[i] = FaceColor(cube, kFaces[shown[i]][0], settings.LightSource);
      }
      for (std::size_t i = 0; i < shown.size(); ++i) {
        FillFace(cube, kFaces[shown[i]], colors[i], canvas);
      }
    } else {
      // The twelve edges share one colour and eight corners; converting them once per cube, not
      // per edge, was a third of a wire-frame frame.
      canvas.Pen.Color = EdgeColor(cube);
      std::array<TPoint, kCornerCount> corners;
      for (std::size_t i = 0; i < corners.size(); ++i) {
        corners[i] = {ToPixel(cube.Vertices[i].x), ToPixel(cube.Vertices[i].y)};
      }
      for (const auto& edge : kEdges) {
        canvas.MoveTo(corners[edge[0]].X, corners[edge[0]].Y);
        canvas.LineTo(corners[edge[1]].X, corners[edge[1]].Y);
      }
    }
    if (each) {
      drawn[index] = canvas.TakeChangedRect();
      changed.Unite(drawn[index]);
    }
  }
  if (each) canvas.NoteChanged(changed);
}

void RenderCubes(std::span<TCube> cubes, const RenderSettings& settings, TCanvas& canvas,
                 std::span<TRect> drawn) {
  RotateCubes(cubes, settings.Origin);
  DrawCubes(cubes, settings, canvas, drawn);
}

}  // namespace quarlo
