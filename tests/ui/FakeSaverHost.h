// A saver host for the handler tests: records what the handlers ask of the window system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/SaverHost.h"

namespace quarlo::testing {

class FakeSaverHost : public SaverHost {
 public:
  static constexpr std::uint64_t kWindow = 0x4A00007;

  void Close() override {
    ++closes;
    log.emplace_back("Close");
  }
  [[nodiscard]] std::uint64_t Handle() const override { return kWindow; }
  [[nodiscard]] ScreenSize PrimaryScreenSize() const override { return screen; }
  [[nodiscard]] TPoint CursorPos() const override { return cursor; }
  int ShowCursor(bool show) override {
    counter += show ? 1 : -1;
    log.emplace_back(show ? "ShowCursor(true)" : "ShowCursor(false)");
    return counter;
  }

  ScreenSize screen = {1024, 768};
  TPoint cursor = {500, 400};
  int counter = 0;
  int closes = 0;
  std::vector<std::string> log;
};

}  // namespace quarlo::testing
