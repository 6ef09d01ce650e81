// The throw schedule: one siteswap-style step per beat, so that exactly one cube comes down in
// every beat.
#pragma once

#include "juggle/Scene.h"

namespace quarlo {

// One step of the schedule; LastThrow := the chosen height (never 0).
void GetNextThrow(Scene& scene);

}  // namespace quarlo
