// quarlo-render.exe under Wine against the Linux quarlo-render: the same scene, frame for frame and
// pixel for pixel, as both compute in the same 80-bit arithmetic.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Harness.h"
#include "WineHarness.h"

namespace quarlo::e2e {
namespace {

std::filesystem::path LinuxRender() { return BinDir() / "quarlo-render"; }
std::filesystem::path WindowsRender() { return WindowsBinDir() / "quarlo-render.exe"; }

// code stays -1 when the process gave no exit code within the wait, so a hung run fails the
// zero-code assertions.
struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the native renderer with no extra environment and waits up to 120 s; the output is taken
// whether or not it finished.
Result Linux(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {LinuxRender().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  Process process(argv);
  const auto code = process.Wait(120s);
  return {code.value_or(-1), process.Stdout(), process.Stderr()};
}

// The same run under Wine, with the prefix and quiet debug settings of WineEnv.
Result Windows(const std::vector<std::string>& args) {
  Process process(WineCommand(WindowsRender(), args), WineEnv());
  const auto code = process.Wait(120s);
  return {code.value_or(-1), process.Stdout(), process.Stderr()};
}

class WineRender : public ::testing::Test {
 protected:
  // An ASSERT here fails each test instead of skipping, so a missing Windows build cannot pass
  // unnoticed.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(WindowsRender()))
        << WindowsRender() << " is missing: build the windows64 preset first";
  }
};

TEST_F(WineRender, SceneAndTracePrintTheSameBytesAsOnLinux) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // The cases vary screen shape, cube count, wire-frames and preview mode; 4294967295 is the
  // largest 32-bit unsigned seed.
  const Case cases[] = {
      {"defaults", {"--seed", "1", "--frames", "200"}},
      {"one cube, small screen",
       {"--screen", "640x480", "--cubes", "1", "--seed", "2", "--frames", "300"}},
      {"wire-frames, full HD",
       {"--screen", "1920x1080", "--cubes", "44", "--wireframe", "--seed", "3", "--frames", "150"}},
      {"a thousand cubes, 4K",
       {"--screen", "3840x2160", "--cubes", "1000", "--seed", "4", "--frames", "15"}},
      {"portrait",
       {"--screen", "768x1366", "--cubes", "13", "--wireframe", "--seed", "5", "--frames", "120"}},
      {"preview",
       {"--preview", "--screen", "152x112", "--cubes", "6", "--seed", "6", "--frames", "250"}},
      {"tiny preview",
       {"--preview", "--screen", "20x15", "--cubes", "100", "--seed", "7", "--frames", "40"}},
      {"large seed",
       {"--screen", "1280x1024", "--cubes", "250", "--seed", "4294967295", "--frames", "30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // Both sides get the same flags, so each prints its scene and per-frame trace as text to
    // compare.
    args.insert(args.end(), {"--scene", "--trace"});
    const Result on_linux = Linux(args);
    const Result on_windows = Windows(args);
    ASSERT_EQ(on_linux.code, 0) << on_linux.err;
    ASSERT_EQ(on_windows.code, 0) << on_windows.err;
    // Wine's own messages are off through WINEDEBUG, so any text here fails the case.
    EXPECT_EQ(on_windows.err, "");
    // Guards against both runs printing nothing, or a single line, and matching trivially.
    EXPECT_GT(std::count(on_linux.out.begin(), on_linux.out.end(), '\n'), 1);
    // Compared as a whole, without printing megabytes on a mismatch.
    const auto mismatch = std::mismatch(on_linux.out.begin(), on_linux.out.end(),
                                        on_windows.out.begin(), on_windows.out.end());
    // Four-iterator mismatch stops at the shorter output, so both ends are needed: with Linux 10
    // bytes and Windows the same first 8, second is at its end but first is at 8, and the failure
    // reports byte 8.
    EXPECT_TRUE(mismatch.first == on_linux.out.end() && mismatch.second == on_windows.out.end())
        << "outputs differ from byte " << (mismatch.first - on_linux.out.begin()) << " of "
        << on_linux.out.size() << " (Windows: " << on_windows.out.size() << ")";
  }
}

// Returns packed 8-bit RGB, three bytes a pixel, or empty on any read failure, when width and
// height are left as they were.
std::vector<std::uint8_t> ReadRgb(const std::filesystem::path& path, std::uint32_t& width,
                                  std::uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  // The format is set after the header is read so libpng converts whatever the file holds into
  // RGB, and PNG_IMAGE_SIZE then sizes the buffer for that format.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  width = image.width;
  height = image.height;
  return rgb;
}

TEST_F(WineRender, PicturesHaveTheSamePixelsAsOnLinux) {
  const std::vector<std::vector<std::string>> cases = {
      {"--seed", "3", "--frames", "200"},
      {"--wireframe", "--cubes", "12", "--seed", "8", "--frames", "90"},
      {"--preview", "--screen", "152x112", "--seed", "1", "--frames", "30"},
  };
  TempDir dir;
  for (const auto& args : cases) {
    // args[1] tells the cases apart: "3", "--cubes" and "--screen".
    SCOPED_TRACE(args[1]);
    std::vector<std::string> linux_args = args;
    linux_args.insert(linux_args.end(), {"--png", (dir.Path() / "linux.png").string()});
    std::vector<std::string> windows_args = args;
    windows_args.insert(windows_args.end(), {"--png", (dir.Path() / "windows.png").string()});
    ASSERT_EQ(Linux(linux_args).code, 0);
    const Result on_windows = Windows(windows_args);
    ASSERT_EQ(on_windows.code, 0) << on_windows.err;
    std::uint32_t lw = 0, lh = 0, ww = 0, wh = 0;
    const auto linux_rgb = ReadRgb(dir.Path() / "linux.png", lw, lh);
    const auto windows_rgb = ReadRgb(dir.Path() / "windows.png", ww, wh);
    // Only Linux is checked for empty; a failed Windows read leaves ww and wh at 0, which the size
    // asserts then catch.
    ASSERT_FALSE(linux_rgb.empty());
    ASSERT_EQ(ww, lw);
    ASSERT_EQ(wh, lh);
    EXPECT_TRUE(windows_rgb == linux_rgb);
    // An all-black picture on both sides would match without showing anything rendered.
    EXPECT_TRUE(
        std::any_of(linux_rgb.begin(), linux_rgb.end(), [](std::uint8_t v) { return v != 0; }));
  }
}

}  // namespace
}  // namespace quarlo::e2e
