/*
 * Places a cube's eight corners around its centre, then derives the six unit outward face normals
 * from them, and later shifts the corners when the centre moves. InitializeCubeVertices sizes the
 * vertex array, so it must run before FaceNormal or MoveCube index it.
 */
#include "render/CubeGeometry.h"

#include <cmath>

#include "render/VectorMath.h"

namespace quarlo {

void InitializeCubeVertices(TCube& cube, std::int32_t cube_size) {
  cube.Vertices.resize(kVertexCount);
  const long double size = cube_size;
  const long double h = std::trunc(size / 2);
  std::size_t corner = 0;
  // Corner index is x_bit + 2·y_bit + 4·z_bit, so corner 5 is high x, low y, high z.
  for (int z_bit = 0; z_bit <= 1; ++z_bit) {
    for (int y_bit = 0; y_bit <= 1; ++y_bit) {
      for (int x_bit = 0; x_bit <= 1; ++x_bit) {
        cube.Vertices[corner] = {static_cast<double>(x_bit * size + cube.X - h),
                                 static_cast<double>(y_bit * size + cube.Y - h),
                                 static_cast<double>(z_bit * size + cube.Z - h)};
        ++corner;
      }
    }
  }
  for (const auto& face : kFaces) {
    cube.Vertices[kFirstNormal + face[0]] = FaceNormal(cube, face[0], face[1], face[2], face[3]);
  }
}

TVertex FaceNormal(const TCube& cube, std::uint8_t c0, std::uint8_t c1, std::uint8_t /*c2*/,
                   std::uint8_t c3) {
  const TVertex e1 = Subtract(cube.Vertices[c1], cube.Vertices[c0]);
  const TVertex e3 = Subtract(cube.Vertices[c3], cube.Vertices[c0]);
  // For face 0, e1 runs along +x and e3 along +y, so e3 × e1 points along −z, outward for the
  // low-z face; corner c2 is not needed.
  return UnitVector(CrossProduct(e3, e1));
}

void MoveCube(TCube& cube, std::int32_t new_x, std::int32_t new_y) {
  // rint: nearbyint in the default rounding mode, without a libm call.
  const auto dx = static_cast<long double>(new_x) - std::rint(static_cast<long double>(cube.X));
  const auto dy = static_cast<long double>(new_y) - std::rint(static_cast<long double>(cube.Y));
  cube.X = new_x;
  cube.Y = new_y;
  for (int i = 0; i < kCornerCount; ++i) {
    auto& corner = cube.Vertices[static_cast<std::size_t>(i)];
    if (dx != 0) corner.x = static_cast<double>(corner.x + dx);
    if (dy != 0) corner.y = static_cast<double>(corner.y + dy);
  }
}

}  // namespace quarlo
