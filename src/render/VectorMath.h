// The renderer's small vector toolkit. DotProduct and UnitVector round to single precision where
// the shading depends on it.
#pragma once

#include "render/Cube.h"

namespace quarlo {

[[nodiscard]] TVertex Add(TVertex a, TVertex b);
[[nodiscard]] TVertex Subtract(TVertex a, TVertex b);
[[nodiscard]] TVertex CrossProduct(TVertex a, TVertex b);
// Summed in extended precision, rounded to single precision at the end.
[[nodiscard]] float DotProduct(TVertex a, TVertex b);
// The scale 1/|v| is rounded to single precision before it multiplies; a zero vector stays zero.
[[nodiscard]] TVertex UnitVector(TVertex v);

}  // namespace quarlo
