// The four things the program can be asked to do, decided once from the command line.
#pragma once

#include <cstdint>

namespace quarlo {

enum TSaverMode : std::uint8_t {
  smChangePassword = 0,
  smPreview = 1,
  smConfigure = 2,
  smRun = 3,
};

}  // namespace quarlo
