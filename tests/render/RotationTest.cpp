/*
 * Tests RotateCubes on single cubes. It turns the corners and normals about the cube's centre by
 * SpinX, then SpinY, then SpinZ, and leaves X and Y alone. It then sets FarCorner to the corner
 * with the lowest z, with ties going to the lower index. Expected values are either worked out by
 * hand or recomputed in long double with the same turn order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/CubeGeometry.h"
#include "render/Render.h"

namespace quarlo {
namespace {

TCube CubeAt(double x, double y, std::int32_t size, float spin_x, float spin_y, float spin_z) {
  TCube cube;
  cube.X = x;
  cube.Y = y;
  InitializeCubeVertices(cube, size);
  cube.SpinX = spin_x;
  cube.SpinY = spin_y;
  cube.SpinZ = spin_z;
  return cube;
}

void Rotate(TCube& cube) { RotateCubes(std::span<TCube>(&cube, 1), TVertex{}); }

TEST(Rotation, ZeroSpinsKeepEveryEntryAndPickCornerZero) {
  TCube cube = CubeAt(100, 200, 30, 0, 0, 0);
  const TVertices before = cube.Vertices;
  cube.FarCorner = 7;
  Rotate(cube);
  EXPECT_EQ(cube.Vertices, before);
  EXPECT_EQ(cube.FarCorner, 0);  // corners 0..3 tie; the lowest index wins
}

TEST(Rotation, QuarterTurnAboutZ) {
  TCube cube = CubeAt(100, 200, 30, 0, 0, static_cast<float>(std::numbers::pi / 2));
  Rotate(cube);
  // Corner 0's offset (-15, -15) turns to (15, -15). The cosine of the float π/2 is not quite
  // zero, which leaves both coordinates about 7e-7 past 115 and 185.
  EXPECT_NEAR(cube.Vertices[0].x, 115.0000007, 1e-7);
  EXPECT_NEAR(cube.Vertices[0].y, 185.0000007, 1e-7);
  EXPECT_EQ(cube.Vertices[0].z, -15);
  EXPECT_EQ(cube.X, 100);
  EXPECT_EQ(cube.Y, 200);
  // Face 1's normal, +x, turns to +y under a quarter turn about z.
  const TVertex& normal1 = cube.Vertices[kFirstNormal + 1];
  EXPECT_NEAR(normal1.x, 0, 1e-6);
  EXPECT_NEAR(normal1.y, 1, 1e-6);
  EXPECT_EQ(normal1.z, 0);
}

TEST(Rotation, TurnAboutXMovesLowerPointsTowardTheViewer) {
  TCube cube = CubeAt(100, 200, 30, 0.1f, 0, 0);
  Rotate(cube);
  EXPECT_EQ(cube.Vertices[2].x, 85);
  // Corner 2 is offset (-15, 15, -15): y' = 15·cos 0.1 + 15·sin 0.1 ≈ 16.4226 and z' = 15·sin 0.1
  // − 15·cos 0.1 ≈ -13.4276.
  EXPECT_NEAR(cube.Vertices[2].y, 216.42256, 1e-5);
  EXPECT_NEAR(cube.Vertices[2].z, -13.42756, 1e-5);
}

TEST(Rotation, TurnAboutYMovesTheRightSideAway) {
  TCube cube = CubeAt(100, 200, 30, 0, 0.1f, 0);
  Rotate(cube);
  // Corner 1 at (15, -15, -15) goes to z' = −15·sin 0.1 − 15·cos 0.1 ≈ -16.42. Corner 3 ties with
  // it, and the lower index, 1, becomes the far corner.
  EXPECT_LT(cube.Vertices[1].z, -15);  // right-hand corner, low z
  EXPECT_GT(cube.Vertices[0].z, -15);
  EXPECT_EQ(cube.FarCorner, 1);
}

TEST(Rotation, TurnsApplyXThenYThenZ) {
  // Two different orders of the same turns give different corners; check against x, y, z.
  TCube cube = CubeAt(0, 0, 2, 0.5f, 0.5f, 0.5f);
  Rotate(cube);
  // Widening the same float spin keeps the reference angle equal to the one RotateCubes uses.
  const long double a = 0.5f;
  const long double s = std::sin(a), c = std::cos(a);
  // Corner 7 starts at (1, 1, 1).
  long double x = 1, y = 1, z = 1;
  // The turn about x comes first, then y on its output, then z on that; z3 equals z2 because the
  // turn about z leaves z alone.
  long double y1 = y * c - z * s, z1 = y * s + z * c;
  long double x2 = x * c + z1 * s, z2 = -x * s + z1 * c;
  long double x3 = x2 * c - y1 * s, y3 = x2 * s + y1 * c;
  EXPECT_NEAR(cube.Vertices[7].x, static_cast<double>(x3), 1e-12);
  EXPECT_NEAR(cube.Vertices[7].y, static_cast<double>(y3), 1e-12);
  EXPECT_NEAR(cube.Vertices[7].z, static_cast<double>(z2), 1e-12);
}

TEST(Rotation, FarCornerTieGoesToTheLowerIndex) {
  TCube cube = CubeAt(0, 0, 10, 0, 0, 0);
  // Zero spins leave these z values as set, so corners 3 and 6 tie at -1 and the lower index has
  // to win.
  for (std::size_t i = 0; i < 8; ++i) cube.Vertices[i].z = 5;
  cube.Vertices[6].z = -1;
  cube.Vertices[3].z = -1;
  Rotate(cube);
  EXPECT_EQ(cube.FarCorner, 3);
}

}  // namespace
}  // namespace quarlo
