// Two monitors for whole-program tests: Xorg with the dummy driver, DUMMY0 1024x768 (primary) and
// DUMMY1 800x600 to its right, which xrandr switches off and on and moves while a saver runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"

namespace quarlo::e2e {

struct MonitorRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class MonitorBed {
 public:
  // The root window's colour: wherever it shows, no window covers the screen.
  static constexpr std::uint32_t kRootColour = 0x13579B;

  MonitorBed();

  // False without root or without the dummy driver: the test is skipped then.
  [[nodiscard]] bool Ok() const { return m_server->Ok() && m_setup_ok; }
  [[nodiscard]] const XServer& Server() const { return *m_server; }
  [[nodiscard]] const std::string& Display() const { return m_server->Display(); }

  bool Xrandr(std::vector<std::string> args) const;
  // output: "DUMMY0" or "DUMMY1"; where: "--right-of" or "--left-of" the other output.
  bool SwitchOn(const std::string& output, const std::string& where,
                const std::string& other) const;
  bool SwitchOff(const std::string& output) const;

  // The monitors that are on, as the server has them now.
  [[nodiscard]] std::vector<MonitorRect> Monitors() const;
  // Every pixel of every monitor is a program's: the root's colour shows on none of them.
  [[nodiscard]] bool WaitCovered(std::chrono::milliseconds timeout = 10s) const;

 private:
  std::unique_ptr<XServer> m_server;
  bool m_setup_ok = false;
};

// Root-coloured pixels inside the rectangle.
[[nodiscard]] std::int64_t RootColoured(const Image& image, const MonitorRect& rect);

}  // namespace quarlo::e2e
