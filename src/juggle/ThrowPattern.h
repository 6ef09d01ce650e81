// The throw schedule: one siteswap-style step per beat, so that exactly one cube comes down in
// every beat.
#pragma once

#include <cstdint>

#include "juggle/Scene.h"

namespace quarlo {

// One step of the schedule; LastThrow := the chosen height (never 0).
void GetNextThrow(Scene& scene);

// The parts of a step: the height tried first, and placing a chosen height x (its landing beat
// must be free) followed by the shift to the next beat.
[[nodiscard]] std::int32_t FirstChoice(const Scene& scene);
void PlaceThrow(Scene& scene, std::int32_t x);

}  // namespace quarlo
