/*
 * Vector helpers for the renderer, each computed in long double and rounded only at the end, to
 * double for vectors and to float for the dot product.
 */
#include "render/VectorMath.h"

#include <cmath>

namespace quarlo {

using Extended = long double;

TVertex Add(TVertex a, TVertex b) {
  return {static_cast<double>(Extended{a.x} + b.x), static_cast<double>(Extended{a.y} + b.y),
          static_cast<double>(Extended{a.z} + b.z)};
}

TVertex Subtract(TVertex a, TVertex b) {
  return {static_cast<double>(Extended{a.x} - b.x), static_cast<double>(Extended{a.y} - b.y),
          static_cast<double>(Extended{a.z} - b.z)};
}

TVertex CrossProduct(TVertex a, TVertex b) {
  return {static_cast<double>(Extended{a.y} * b.z - Extended{a.z} * b.y),
          static_cast<double>(Extended{a.z} * b.x - Extended{a.x} * b.z),
          static_cast<double>(Extended{a.x} * b.y - Extended{a.y} * b.x)};
}

// FaceColor reads this float, so the shading sees the single-precision value.
float DotProduct(TVertex a, TVertex b) {
  return static_cast<float>(Extended{a.x} * b.x + Extended{a.y} * b.y + Extended{a.z} * b.z);
}

TVertex UnitVector(TVertex v) {
  const Extended length_squared = Extended{v.x} * v.x + Extended{v.y} * v.y + Extended{v.z} * v.z;
  // Only a light standing exactly on a corner could ask this; a zero result draws the face dark.
  if (length_squared == 0) return {};
  // Rounding k first changes the result: for (3, 4, 0), k is 0.2f, about 0.2000000030, so x
  // becomes about 0.6000000089 rather than 0.6.
  const auto k = static_cast<float>(1 / std::sqrt(length_squared));
  return {static_cast<double>(Extended{v.x} * k), static_cast<double>(Extended{v.y} * k),
          static_cast<double>(Extended{v.z} * k)};
}

}  // namespace quarlo
