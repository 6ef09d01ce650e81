/*
 * Tests face shading, face culling and edge drawing on a bitmap canvas. DrawFace takes d, the dot
 * product of the face normal with the unit vector from the face's first corner to the light. It
 * sets brush and pen to the cube's hue and saturation at lightness 60 + 150·d, truncated, with d ≤
 * 0 held at 60. It leaves out faces that hold the cube's FarCorner. DrawCubes with wire frames
 * walks kEdges in order. RenderCubes rotates and then draws the solid faces.
 */
#include <gtest/gtest.h>

#include "render/ColorConv.h"
#include "render/CubeGeometry.h"
#include "render/Render.h"
#include "render/VectorMath.h"

namespace quarlo {
namespace {

// The test sets the pen to this colour before each DrawFace, so a pen still holding it afterwards
// shows the face was skipped.
constexpr TColor kSentinel = 0x123456;

// A cube whose face 4 (corners 4, 6, 7, 5) lies flat at z = 15 with its first corner at (x, y).
TCube FlatFaceCube(double x, double y, TVertex normal) {
  TCube cube;
  // Every other corner and every normal stays zero; only face 4's four corners and its normal feed
  // DrawFace here.
  cube.Vertices.assign(kVertexCount, TVertex{});
  cube.Vertices[4] = {x, y, 15};
  cube.Vertices[6] = {x, y + 10, 15};
  cube.Vertices[7] = {x + 10, y + 10, 15};
  cube.Vertices[5] = {x + 10, y, 15};
  cube.Vertices[kFirstNormal + 4] = normal;
  // Corner 0 is not on face 4, so the face is not culled.
  cube.FarCorner = 0;
  cube.Hue = 0;
  cube.Lum = 128;
  cube.Sat = 255;
  return cube;
}

TEST(DrawFace, WorkedFace) {
  TBitmap bitmap(800, 600);
  TCanvas& canvas = bitmap.Canvas();
  const TCube cube = FlatFaceCube(400, 300, {0, 0, 1});
  // The light sits at (400, -300, 85) from corner (400, 300, 15), with length ≈ 507.2, so d ≈ 85 /
  // 507.2 ≈ 0.168 and the lightness ≈ 60 + 25 = 85.
  DrawFace(cube, 4, 6, 7, 5, {800, 0, 100}, canvas);
  EXPECT_EQ(canvas.Brush.Color, 0x0101A9);
  EXPECT_EQ(canvas.Pen.Color, 0x0101A9);
  // (405, 305) lies inside the 10 × 10 face spanning 400 to 410, so the fill reached it.
  EXPECT_EQ(bitmap.ColorAt(405, 305), 0x0101A9);
  EXPECT_EQ(cube.Lum, 128);
}

TEST(DrawFace, LightnessFromTheAngleToTheLight) {
  struct Case {
    double normal_z;
    std::int32_t lum;
  };
  // The light straight along +z from the first corner, so d is the normal's z.
  const Case cases[] = {{1, 210}, {0.5, 135}, {0.333, 109}, {0, 60}, {-1, 60}};
  for (const Case& c : cases) {
    TBitmap bitmap(50, 50);
    const TCube cube = FlatFaceCube(10, 10, {0, 0, c.normal_z});
    // The light is 100 straight above the corner (10, 10, 15), so the unit vector toward it is (0,
    // 0, 1).
    DrawFace(cube, 4, 6, 7, 5, {10, 10, 115}, bitmap.Canvas());
    EXPECT_EQ(bitmap.Canvas().Brush.Color, TripleToColor(HLSToRGB({0, c.lum, 255})))
        << "normal z " << c.normal_z;
  }
}

TEST(DrawFace, FacesHoldingTheFarCornerAreLeftOut) {
  TCube cube;
  cube.X = 50;
  cube.Y = 50;
  InitializeCubeVertices(cube, 20);
  TBitmap bitmap(100, 100);
  TCanvas& canvas = bitmap.Canvas();
  for (std::uint8_t far = 0; far < 8; ++far) {
    cube.FarCorner = far;
    int drawn = 0;
    for (const auto& face : kFaces) {
      canvas.Pen.Color = kSentinel;
      DrawFace(cube, face[0], face[1], face[2], face[3], {100, 0, 100}, canvas);
      // A face is skipped exactly when one of its four corners is the far corner.
      const bool holds_far = face[0] == far || face[1] == far || face[2] == far || face[3] == far;
      EXPECT_EQ(canvas.Pen.Color == kSentinel, holds_far) << "far " << int{far};
      drawn += canvas.Pen.Color != kSentinel ? 1 : 0;
    }
    // Each corner lies on three of the six faces, which leaves three faces drawn whichever corner
    // is far.
    EXPECT_EQ(drawn, 3);
  }
}

TEST(DrawEdge, OrderAndColour) {
  const std::array<std::array<std::uint8_t, 2>, 12> order = {{{0, 1},
                                                              {2, 3},
                                                              {4, 5},
                                                              {6, 7},
                                                              {0, 4},
                                                              {1, 5},
                                                              {2, 6},
                                                              {3, 7},
                                                              {0, 2},
                                                              {1, 3},
                                                              {4, 6},
                                                              {5, 7}}};
  // Edges run in three groups of four: first the pairs differing in x (bit 0), then in z (bit 4),
  // then in y (bit 2).
  EXPECT_EQ(kEdges, order);

  TCube cube;
  cube.X = 20;
  cube.Y = 20;
  cube.Lum = 128;
  cube.Sat = 255;
  InitializeCubeVertices(cube, 10);
  TBitmap bitmap(40, 40);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Color = clBlack;
  canvas.FillRect({0, 0, 40, 40});
  // At size 10 around (20, 20), corner 0 is (15, 15) and corner 1 is (25, 15), so the first edge
  // passes (17, 15). The last edge, 5 to 7, leaves the pen at corner 7, (25, 25).
  DrawCubes(std::span<const TCube>(&cube, 1), {false, {}, {}}, canvas);
  EXPECT_EQ(canvas.Pen.Color, 0x0000FF);
  EXPECT_EQ(bitmap.ColorAt(17, 15), 0x0000FF);   // on the top edge, corners 0 to 1
  EXPECT_EQ(canvas.PenPos(), (TPoint{25, 25}));  // the last edge ends at corner 7
}

TEST(DrawEdge, CornersRoundHalvesToEven) {
  struct Case {
    double x;
    std::int32_t column;
  };
  // Halves go to the even neighbour: 10.5 to 10, 11.5 to 12, -0.5 to 0.
  for (const Case& c : {Case{10.5, 10}, Case{11.5, 12}, Case{-0.5, 0}}) {
    TCube cube;
    cube.Vertices.assign(kVertexCount, TVertex{});
    cube.Vertices[1] = {c.x, 3, 0};
    TBitmap bitmap(20, 20);
    DrawEdge(cube, 0, 1, bitmap.Canvas());
    EXPECT_EQ(bitmap.Canvas().PenPos().X, c.column) << c.x;
  }
}

TEST(RenderCubes, TurnedOnlyAboutZDrawsFacesOneThreeFour) {
  TCube cube;
  cube.X = 50;
  cube.Y = 50;
  InitializeCubeVertices(cube, 20);
  cube.SpinZ = 0.3f;
  cube.Hue = 85;
  cube.Lum = 128;
  cube.Sat = 255;
  TBitmap bitmap(100, 100);
  RenderCubes(std::span<TCube>(&cube, 1), {true, {100, 0, 100}, {}}, bitmap.Canvas());
  // A turn about z alone keeps corners 0 to 3 tied at the lowest z, and the tie goes to corner 0.
  EXPECT_EQ(cube.FarCorner, 0);
  // Face 4 faces the viewer and is drawn last: the middle shows its colour.
  const float d = DotProduct(cube.Vertices[kFirstNormal + 4],
                             UnitVector(Subtract({100, 0, 100}, cube.Vertices[4])));
  // The truncation mirrors DrawFace's lightness formula, so the expected colour matches the one
  // drawn.
  const auto lum = 60 + static_cast<std::int32_t>(150 * static_cast<long double>(d));
  EXPECT_EQ(bitmap.ColorAt(50, 50), TripleToColor(HLSToRGB({85, lum, 255})));
}

}  // namespace
}  // namespace quarlo
