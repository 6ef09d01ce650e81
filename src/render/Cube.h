// The cube record and its vertex array: what the renderer turns and draws and the juggling
// engine moves.
#pragma once

#include <cstdint>
#include <vector>

namespace quarlo {

// A point or a direction, in frame-bitmap pixels: x right, y down, z toward the viewer.
struct TVertex {
  double x = 0;
  double y = 0;
  double z = 0;
  friend bool operator==(const TVertex&, const TVertex&) = default;
};

// Entries 0..7 are the corners, 8..13 the unit outward normals of faces 0..5.
using TVertices = std::vector<TVertex>;

inline constexpr int kCornerCount = 8;
inline constexpr int kFirstNormal = 8;
inline constexpr int kVertexCount = 14;

struct TCube {
  float SpinX = 0;
  float SpinY = 0;
  float SpinZ = 0;
  TVertices Vertices;
  double X = 0;
  double Y = 0;
  double Z = 0;
  std::uint8_t FarCorner = 0;
  std::int32_t Hue = 0;
  std::int32_t Lum = 0;
  std::int32_t Sat = 0;
  std::int32_t Throw = 0;
  std::uint8_t Hand = 0;  // 0 left, 1 right
  std::int32_t Tick = 0;
  std::int32_t FlightFrames = 0;
};

}  // namespace quarlo
