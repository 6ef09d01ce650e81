/*
 * Tests the cube geometry helpers. InitializeCubeVertices fills 14 vertices around the cube's X
 * and Y: eight corners, then six face normals from kFirstNormal on. The kFaces and kEdges tables
 * index those corners. MoveCube shifts only the corners, by the rounded change in X.
 */
#include <gtest/gtest.h>

#include "render/CubeGeometry.h"

namespace quarlo {
namespace {

TCube CubeAt(double x, double y, std::int32_t size) {
  TCube cube;
  cube.X = x;
  cube.Y = y;
  cube.Z = 0;
  InitializeCubeVertices(cube, size);
  return cube;
}

struct CornerCase {
  std::int32_t size;
  int corner;
  TVertex expected;
};

TEST(CubeGeometry, CornersFollowTheNumbering) {
  // Bit 0 of a corner index picks high x, bit 1 high y and bit 2 high z, so corner 5 (1 + 4) is
  // (115, 185, 15) at size 30. For odd size 25, the low side lies 12 below the centre and the high
  // side 13 above it.
  const CornerCase cases[] = {
      {30, 0, {85, 185, -15}}, {30, 3, {115, 215, -15}}, {30, 7, {115, 215, 15}},
      {30, 5, {115, 185, 15}}, {25, 0, {88, 188, -12}},  {25, 7, {113, 213, 13}},
  };
  for (const CornerCase& c : cases) {
    const TCube cube = CubeAt(100, 200, c.size);
    ASSERT_EQ(cube.Vertices.size(), 14u);
    EXPECT_EQ(cube.Vertices[static_cast<std::size_t>(c.corner)], c.expected)
        << "size " << c.size << " corner " << c.corner;
  }
}

TEST(CubeGeometry, NormalsPointOutOfEachFace) {
  // For size 30 the single-precision scale 1/900 makes each unit component slightly over 1.
  const double one = 1.000000024214387;
  // Faces 0 to 5 point along -z, +x, -x, +y, +z and -y, in that order.
  const TVertex expected[6] = {{0, 0, -one}, {one, 0, 0}, {-one, 0, 0},
                               {0, one, 0},  {0, 0, one}, {0, -one, 0}};
  const TCube cube = CubeAt(100, 200, 30);
  for (int face = 0; face < 6; ++face) {
    const TVertex& n = cube.Vertices[static_cast<std::size_t>(kFirstNormal + face)];
    EXPECT_DOUBLE_EQ(n.x, expected[face].x) << "face " << face;
    EXPECT_DOUBLE_EQ(n.y, expected[face].y) << "face " << face;
    EXPECT_DOUBLE_EQ(n.z, expected[face].z) << "face " << face;
  }
  // For size 64 the scale is 1/4096, a power of two, so a float holds it exactly and the normal
  // comes out as exactly 1.
  EXPECT_EQ(CubeAt(0, 0, 64).Vertices[kFirstNormal + 1], (TVertex{1, 0, 0}));
}

TEST(CubeGeometry, FirstCornerOfFaceKIsK) {
  for (std::size_t k = 0; k < kFaces.size(); ++k) EXPECT_EQ(kFaces[k][0], k);
}

TEST(CubeGeometry, EdgesJoinCornersThatDifferInOneBit) {
  for (const auto& edge : kEdges) {
    // A single set bit in the XOR means the two corners differ along one axis only, so the pair is
    // a real edge and not a diagonal.
    const int diff = edge[0] ^ edge[1];
    EXPECT_TRUE(diff == 1 || diff == 2 || diff == 4) << int{edge[0]} << "-" << int{edge[1]};
  }
}

TEST(CubeGeometry, MoveCubeShiftsCornersOnly) {
  TCube cube = CubeAt(100, 200, 30);
  const TVertices before = cube.Vertices;
  // Moving to the cube's current position must leave every vertex bit for bit unchanged.
  MoveCube(cube, 100, 200);
  EXPECT_EQ(cube.Vertices, before);

  MoveCube(cube, 103, 200);
  EXPECT_EQ(cube.X, 103);
  for (std::size_t i = 0; i < 14; ++i) {
    // Entries 0 to 7 are corners and shift by 3; entries 8 to 13 are normals, which are directions
    // and stay put.
    const double shift = i < 8 ? 3 : 0;
    EXPECT_EQ(cube.Vertices[i], (TVertex{before[i].x + shift, before[i].y, before[i].z})) << i;
  }
}

TEST(CubeGeometry, MoveCubeRoundsHalvesToEven) {
  TCube cube = CubeAt(100, 200, 30);
  cube.X = 100.5;  // counts as 100
  const double x0 = cube.Vertices[0].x;
  // The shift is 101 minus the rounded old X, 100, so it is 1. Rounding half away from zero would
  // give 101 and no shift.
  MoveCube(cube, 101, 200);
  EXPECT_EQ(cube.Vertices[0].x, x0 + 1);
}

}  // namespace
}  // namespace quarlo
