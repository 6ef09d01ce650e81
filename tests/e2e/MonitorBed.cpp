/*
 * Gives a two-output dummy Xorg: the constructor sets the modes and layout and paints the root in
 * kRootColour, then records whether all of it worked. Xrandr and its wrappers change outputs while
 * a saver runs. Monitors reads the layout back from xrandr --listmonitors, and WaitCovered
 * compares each monitor's rectangle of a grab against the root colour through RootColoured.
 */
#include "MonitorBed.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace quarlo::e2e {

MonitorBed::MonitorBed() : m_server(XServer::WithMonitors()) {
  if (!m_server->Ok()) return;
  // The && chain stops at the first failed step, which leaves m_setup_ok false so that Ok reports
  // it.
  m_setup_ok = Xrandr({"--output", "DUMMY0", "--mode", "1024x768", "--pos", "0x0", "--primary"}) &&
               Xrandr({"--addmode", "DUMMY1", "800x600"}) &&
               SwitchOn("DUMMY1", "--right-of", "DUMMY0") &&
               RunCommand({"xsetroot", "-solid", "#13579B"}, m_server->Env()).code == 0;
}

bool MonitorBed::Xrandr(std::vector<std::string> args) const {
  args.insert(args.begin(), "xrandr");
  return RunCommand(args, m_server->Env()).code == 0;
}

bool MonitorBed::SwitchOn(const std::string& output, const std::string& where,
                          const std::string& other) const {
  return Xrandr(
      {"--output", output, "--mode", output == "DUMMY0" ? "1024x768" : "800x600", where, other});
}

bool MonitorBed::SwitchOff(const std::string& output) const {
  return Xrandr({"--output", output, "--off"});
}

std::vector<MonitorRect> MonitorBed::Monitors() const {
  std::vector<MonitorRect> monitors;
  std::istringstream lines(RunCommand({"xrandr", "--listmonitors"}, m_server->Env()).out);
  std::string line;
  while (std::getline(lines, line)) {
    // " 0: +*DUMMY0 1024/271x768/203+0+0  DUMMY0"
    MonitorRect r{};
    // For " 0: +*DUMMY0 1024/271x768/203+0+0  DUMMY0", ": " is at 2 and the next space follows
    // "+*DUMMY0", and sscanf gives width 1024, height 768, x 0, y 0. In the header "Monitors: 2"
    // no space follows ": ", so that line is skipped.
    const auto at = line.find(' ', line.find(": ") + 2);
    if (at != std::string::npos && std::sscanf(line.c_str() + at, " %d/%*dx%d/%*d+%d+%d", &r.width,
                                               &r.height, &r.x, &r.y) == 4) {
      monitors.push_back(r);
    }
  }
  return monitors;
}

bool MonitorBed::WaitCovered(std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [&] {
        const std::vector<MonitorRect> monitors = Monitors();
        const Image screen = m_server->Grab();
        // An empty monitor list or an empty grab counts as not covered, and the wait goes on.
        if (monitors.empty() || screen.pixels.empty()) return false;
        return std::all_of(monitors.begin(), monitors.end(), [&](const MonitorRect& monitor) {
          return RootColoured(screen, monitor) == 0;
        });
      },
      timeout);
}

std::int64_t RootColoured(const Image& image, const MonitorRect& rect) {
  std::int64_t count = 0;
  // The rectangle is clipped to the image, so only pixels inside both are counted, and a rectangle
  // wholly outside gives 0.
  for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, image.height); ++y) {
    for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, image.width); ++x) {
      count += image.At(x, y) == MonitorBed::kRootColour ? 1 : 0;
    }
  }
  return count;
}

}  // namespace quarlo::e2e
