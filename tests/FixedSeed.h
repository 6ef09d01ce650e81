// A fixed seed for the process-wide random generator while the object lives; the clock again
// afterwards, also when an assertion ends the test early.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Random.h"

namespace quarlo {

class FixedSeed {
 public:
  explicit FixedSeed(std::uint64_t seed) { SetFixedSeed(seed); }
  ~FixedSeed() { SetFixedSeed(std::nullopt); }
  FixedSeed(const FixedSeed&) = delete;
  FixedSeed& operator=(const FixedSeed&) = delete;
};

}  // namespace quarlo
