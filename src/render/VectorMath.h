// The renderer's small vector toolkit. DotProduct and UnitVector round to single precision where
// the shading depends on it. Inline: each face's shading calls them, thousands of times a frame.
#pragma once

#include <cmath>

#include "render/Cube.h"

namespace quarlo {

namespace vector_math {
using Extended = long double;
}  // namespace vector_math

[[nodiscard]] inline TVertex Add(TVertex a, TVertex b) {
  using vector_math::Extended;
  return {static_cast<double>(Extended{a.x} + b.x), static_cast<double>(Extended{a.y} + b.y),
          static_cast<double>(Extended{a.z} + b.z)};
}

[[nodiscard]] inline TVertex Subtract(TVertex a, TVertex b) {
  using vector_math::Extended;
  return {static_cast<double>(Extended{a.x} - b.x), static_cast<double>(Extended{a.y} - b.y),
          static_cast<double>(Extended{a.z} - b.z)};
}

[[nodiscard]] inline TVertex CrossProduct(TVertex a, TVertex b) {
  using vector_math::Extended;
  return {static_cast<double>(Extended{a.y} * b.z - Extended{a.z} * b.y),
          static_cast<double>(Extended{a.z} * b.x - Extended{a.x} * b.z),
          static_cast<double>(Extended{a.x} * b.y - Extended{a.y} * b.x)};
}

// Summed in extended precision, rounded to single precision at the end.
[[nodiscard]] inline float DotProduct(TVertex a, TVertex b) {
  using vector_math::Extended;
  return static_cast<float>(Extended{a.x} * b.x + Extended{a.y} * b.y + Extended{a.z} * b.z);
}

// The scale 1/|v| is rounded to single precision before it multiplies; a zero vector stays zero.
[[nodiscard]] inline TVertex UnitVector(TVertex v) {
  using vector_math::Extended;
  const Extended length_squared = Extended{v.x} * v.x + Extended{v.y} * v.y + Extended{v.z} * v.z;
  // Only a light standing exactly on a corner could ask this; a zero result draws the face dark.
  if (length_squared == 0) return {};
  const auto k = static_cast<float>(1 / std::sqrt(length_squared));
  return {static_cast<double>(Extended{v.x} * k), static_cast<double>(Extended{v.y} * k),
          static_cast<double>(Extended{v.z} * k)};
}

}  // namespace quarlo
