// A cube's corners and face normals: how they are numbered and built, and how the corners follow
// the cube when it moves.
#pragma once

#include <array>
#include <cstdint>

#include "render/Cube.h"

namespace quarlo {

// Corners of each face in drawing order; the first corner of face k is corner k, so the face's
// normal sits at entry kFirstNormal + first corner.
inline constexpr std::array<std::array<std::uint8_t, 4>, 6> kFaces = {{
    {0, 1, 3, 2},
    {1, 5, 7, 3},
    {2, 6, 4, 0},
    {3, 7, 6, 2},
    {4, 6, 7, 5},
    {5, 1, 0, 4},
}};

// Wire-frame edges in drawing order: along x, then along z, then along y.
inline constexpr std::array<std::array<std::uint8_t, 2>, 12> kEdges = {{
    {0, 1},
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
    {5, 7},
}};

// Builds the 14 vertices from the cube's centre and the edge length cube_size.
void InitializeCubeVertices(TCube& cube, std::int32_t cube_size);
[[nodiscard]] TVertex FaceNormal(const TCube& cube, std::uint8_t c0, std::uint8_t c1,
                                 std::uint8_t c2, std::uint8_t c3);
// Moves the centre to whole pixels and the corners by the same change.
void MoveCube(TCube& cube, std::int32_t new_x, std::int32_t new_y);

}  // namespace quarlo
