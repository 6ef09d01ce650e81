// quarlo-render as a user runs it: its command line, its JSON and its pictures.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "Harness.h"

namespace quarlo::e2e {
namespace {

// Resolves the tool binary next to the test build.
std::string Render() { return (BinDir() / "quarlo-render").string(); }

TEST(RenderTool, BadArgumentsNameTheArgumentAndExitWithTwo) {
  // Each case leads with the option at fault; that first word must appear in the error output.
  const std::vector<std::vector<std::string>> cases = {
      {"--cubes", "0"},    {"--cubes", "1001"},  {"--cubes", "six"},
      {"--screen", "100"}, {"--screen", "0x10"}, {"--frames", "-1"},
      {"--seed", "x"},     {"--bogus"},          {"--png"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> argv = {Render()};
    argv.insert(argv.end(), args.begin(), args.end());
    Process process(argv);
    EXPECT_EQ(process.Wait(), 2) << args[0];
    const std::string err = process.Stderr();
    EXPECT_NE(err.find(args[0]), std::string::npos) << err;
    // Exactly one newline, so each bad argument gives a single error line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(RenderTool, SceneLineHasTheScaleValues) {
  Process process({Render(), "--scene", "--seed", "5"});
  ASSERT_EQ(process.Wait(), 0);
  const std::string out = process.Stdout();
  for (const char* field :
       {"\"NumCubes\": 6", "\"BeatFrames\": 8", "\"CubeSize\": 33", "\"HandGap\": 119",
        "\"ArcWidth\": 95", "\"CubeRadius\": 30.57883832488", "\"Gravity\": 0.8015873015873",
        "\"FrameWidth\": 370", "\"FrameHeight\": 768", "\"ImageLeft\": 327", "\"PenWidth\": 1",
        "\"LeftHandX\": 126", "\"RightHandX\": 244"}) {
    // Expected values for seed 5 on the default screen; each field is checked as a substring, so
    // key order and extra fields do not matter.
    EXPECT_NE(out.find(field), std::string::npos) << field << " in " << out;
  }
}

TEST(RenderTool, TraceHasOneLinePerFrameAndIsRepeatableWithASeed) {
  Process a({Render(), "--trace", "--frames", "50", "--seed", "9"});
  Process b({Render(), "--trace", "--frames", "50", "--seed", "9"});
  ASSERT_EQ(a.Wait(), 0);
  ASSERT_EQ(b.Wait(), 0);
  const std::string out = a.Stdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 51);
  // Two separate runs with the same seed must give byte-identical traces.
  EXPECT_EQ(out, b.Stdout());
  EXPECT_NE(out.find("{\"frame\": 50, \"JuggleState\": "), std::string::npos);
}

struct Png {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;
  [[nodiscard]] bool Lit(std::int32_t x, std::int32_t y) const {
    // Rows are packed three bytes per pixel: x 2, y 1 in a 4-wide image starts at (1*4+2)*3 = 18;
    // size_t keeps the product from overflowing int.
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                   3;
    return rgb[i] != 0 || rgb[i + 1] != 0 || rgb[i + 2] != 0;
  }
};

Png ReadPng(const std::filesystem::path& path) {
  Png png;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // On failure this returns an empty Png with width and height 0, which fails the size checks in
  // the callers.
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return png;
  // The format must be set before PNG_IMAGE_SIZE, because that size depends on the format chosen
  // here.
  image.format = PNG_FORMAT_RGB;
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks libpng for tightly packed rows, which matches what Lit expects.
  if (png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) == 0) return {};
  png.width = static_cast<std::int32_t>(image.width);
  png.height = static_cast<std::int32_t>(image.height);
  return png;
}

TEST(RenderTool, PictureIsTheWholeScreenWithCubesInsideTheImage) {
  TempDir dir;
  const auto file = dir.Path() / "frame.png";
  Process process({Render(), "--png", file.string(), "--frames", "200", "--seed", "3"});
  ASSERT_EQ(process.Wait(), 0) << process.Stderr();
  const Png png = ReadPng(file);
  ASSERT_EQ(png.width, 1024);
  ASSERT_EQ(png.height, 768);
  std::int64_t inside = 0;
  for (std::int32_t y = 0; y < png.height; ++y) {
    for (std::int32_t x = 0; x < png.width; ++x) {
      if (!png.Lit(x, y)) continue;
      // 327 and 370 are the ImageLeft and FrameWidth values the scene test expects; every lit
      // pixel must fall in x 327 to 696.
      ASSERT_TRUE(x >= 327 && x < 327 + 370) << "lit pixel outside the image at " << x << "," << y;
      ++inside;
    }
  }
  // More than 1000 lit pixels shows the cubes were really drawn, not just that nothing strayed.
  EXPECT_GT(inside, 1000);
}

TEST(RenderTool, PreviewPictureIsTheWindowSize) {
  TempDir dir;
  const auto file = dir.Path() / "preview.png";
  Process process({Render(), "--preview", "--screen", "152x112", "--png", file.string(), "--frames",
                   "30", "--seed", "1"});
  ASSERT_EQ(process.Wait(), 0) << process.Stderr();
  const Png png = ReadPng(file);
  EXPECT_EQ(png.width, 152);
  EXPECT_EQ(png.height, 112);
}

TEST(RenderTool, UnwritablePictureIsAnError) {
  Process process({Render(), "--png", "/nonexistent-dir/x.png"});
  // A write failure exits with 1, which keeps it apart from the 2 used for bad arguments.
  EXPECT_EQ(process.Wait(), 1);
  EXPECT_NE(process.Stderr().find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace quarlo::e2e
