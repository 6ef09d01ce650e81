// quarlo as an XScreenSaver display mode, run as XScreenSaver and its settings program run it:
// into a window given by id (as the settings preview does), into a window of its own, and ended by
// SIGTERM as the daemon ends it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Harness.h"
#include "XClient.h"

#ifndef QUARLO_HACK
#error "QUARLO_HACK must name the display mode's executable"
#endif

namespace quarlo::e2e {
namespace {

// Where the frame stands in a window of the given size, as quarlo-render's full-screen rules say.
FrameColumns ExpectedFrame(std::int32_t width, std::int32_t height, const std::string& cubes) {
  const std::optional<FrameColumns> frame = RenderedFrameColumns(
      {"--screen", std::to_string(width) + "x" + std::to_string(height), "--cubes", cubes});
  EXPECT_TRUE(frame);
  return frame.value_or(FrameColumns{});
}

bool IsColoured(std::uint32_t p) {
  return ((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF);
}

// Cubes inside the frame's columns, pure black in every other column.
bool ShowsJuggle(const Image& image, const FrameColumns& frame) {
  if (image.pixels.empty()) return false;
  std::int64_t coloured = 0;
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      if (x < frame.left || x >= frame.right) {
        if (p != 0) return false;
      } else if (IsColoured(p)) {
        ++coloured;
      }
    }
  }
  return coloured > 0;
}

// The test's own X client stands in for XScreenSaver: one white window it maps and resizes.
std::uint32_t CreateMapped(XClient& client, std::uint16_t width, std::uint16_t height) {
  const std::uint32_t window = client.Create({100, 50, width, height});
  client.Map(window);
  return window;
}

// A server and an empty settings folder, so that the defaults (6 solid cubes) hold.
class HackSession {
 public:
  HackSession() { EXPECT_TRUE(server.Ok()); }
  [[nodiscard]] std::unique_ptr<Process> Start(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {QUARLO_HACK};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Process>(argv,
                                     server.Env({{"XDG_CONFIG_HOME", m_config.Path().string()}}));
  }
  [[nodiscard]] std::string Shot(const std::string& name) const {
    return (BuildDir() / "tests" / ("xscreensaver-mode-" + name + ".png")).string();
  }

  XServer server;

 private:
  TempDir m_config;
};

std::string Hex(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", id);
  return text;
}

TEST(XScreenSaverMode, BadOptionIsNamedWithExitCode2) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                               {"--count", "0"},
                                               {"--count", "1001"},
                                               {"--window-id", "twelve"}}) {
    Process hack([&] {
      std::vector<std::string> argv = {QUARLO_HACK};
      argv.insert(argv.end(), args.begin(), args.end());
      return argv;
    }());
    EXPECT_EQ(hack.Wait(), 2) << args[0];
    const std::string error = hack.Stderr();
    EXPECT_NE(error.find(args[0]), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
  }
}

TEST(XScreenSaverMode, DrawsIntoTheGivenWindowAndEndsOnSigterm) {
  HackSession session;
  XClient client(session.server.Display());
  const std::uint32_t window = CreateMapped(client, 640, 480);
  // As the settings program previews: its "--root" command line with a window id appended.
  auto hack = session.Start({"--root", "--window-id", Hex(window), "--count", "20", "--fps"});

  const FrameColumns frame = ExpectedFrame(640, 480, "20");
  EXPECT_TRUE(WaitUntil([&] { return ShowsJuggle(session.server.Grab(window), frame); }))
      << hack->Stderr();
  session.server.Grab(window).SavePng(session.Shot("window-id"));
  // The frame rate comes once a second.
  EXPECT_TRUE(WaitUntil([&] { return hack->Stderr().find(" fps\n") != std::string::npos; }));

  hack->Kill(SIGTERM);
  EXPECT_EQ(hack->Wait(), 0);
}

TEST(XScreenSaverMode, ResizedWindowGetsTheSceneOfItsNewSize) {
  HackSession session;
  XClient client(session.server.Display());
  const std::uint32_t window = CreateMapped(client, 800, 480);
  auto hack = session.Start({"--window-id", std::to_string(window)});
  const FrameColumns wide = ExpectedFrame(800, 480, "6");
  ASSERT_TRUE(WaitUntil([&] { return ShowsJuggle(session.server.Grab(window), wide); }))
      << hack->Stderr();

  // Narrower than the old frame's right edge: old cubes there would show outside the new frame.
  client.Resize(window, 300, 480);
  const FrameColumns narrow = ExpectedFrame(300, 480, "6");
  EXPECT_TRUE(WaitUntil([&] { return ShowsJuggle(session.server.Grab(window), narrow); }));
  session.server.Grab(window).SavePng(session.Shot("resized"));
  EXPECT_TRUE(hack->Running());
}

TEST(XScreenSaverMode, OwnWindowByDefaultClosesOnQ) {
  HackSession session;
  auto hack = session.Start({});
  std::vector<std::uint32_t> windows;
  ASSERT_TRUE(WaitUntil([&] {
    windows = session.server.Windows("Quarlo");
    return windows.size() == 1;
  })) << hack->Stderr();
  const FrameColumns frame = ExpectedFrame(800, 600, "6");
  EXPECT_TRUE(WaitUntil([&] { return ShowsJuggle(session.server.Grab(windows[0]), frame); }));

  // No window manager here: the key goes to the window under the pointer.
  ASSERT_TRUE(session.server.XDoTool({"mousemove", "--sync", "400", "300"}));
  ASSERT_TRUE(session.server.XDoTool({"key", "q"}));
  EXPECT_EQ(hack->Wait(), 0);
}

}  // namespace
}  // namespace quarlo::e2e
