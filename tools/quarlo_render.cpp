// quarlo-render: runs the juggling scene with no window and prints or saves what it would show.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "Options.h"
#include "PngWriter.h"
#include "SceneJson.h"
#include "juggle/Juggle.h"
#include "juggle/SceneScale.h"
#include "platform/Random.h"

namespace quarlo {
namespace {

// The screen as a person sees it: black, with the frame at its place. A preview shows the window
// only, which is one pixel narrower and lower than the frame.
void ComposeScreen(const Scene& scene, const RenderOptions& options, TBitmap& screen) {
  screen.SetSize(options.screen_width, options.screen_height);
  TCanvas& canvas = screen.Canvas();
  canvas.Brush.Color = clBlack;
  canvas.FillRect({0, 0, screen.Width(), screen.Height()});
  const TBitmap& frame = scene.FrameBitmap;
  const std::int32_t left = scene.ImageLeft;
  const std::int32_t width = options.preview ? options.screen_width : frame.Width();
  const std::int32_t height = options.preview ? options.screen_height : frame.Height();
  canvas.CopyRect({left, 0, left + width, height}, frame.Canvas(), {0, 0, width, height});
}

int Run(const RenderOptions& options) {
  SetFixedSeed(options.seed);
  Scene scene;
  scene.NumCubes = options.cubes;
  scene.Rendered = !options.wireframe;
  if (options.preview) {
    Randomize();
    ComputePreviewScene(scene, options.screen_width + 1, options.screen_height + 1);
  } else {
    ComputeScene(scene, options.screen_width, options.screen_height);
  }
  InitializeJuggle(scene);
  if (options.scene) std::printf("%s\n", SceneJson(scene).c_str());
  if (options.trace) std::printf("%s\n", TraceJson(scene, 0).c_str());
  for (long long frame = 1; frame <= options.frames; ++frame) {
    ProcessNextFrame(scene);
    if (options.trace) std::printf("%s\n", TraceJson(scene, frame).c_str());
  }
  if (!options.png.empty()) {
    TBitmap screen;
    ComposeScreen(scene, options, screen);
    if (const std::string error = WritePng(screen, options.png); !error.empty()) {
      std::fprintf(stderr, "quarlo-render: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace quarlo

int main(int argc, char** argv) {
#ifdef _WIN32
  // Lines end in LF on every system, so the output compares byte for byte.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  const quarlo::ParseResult parsed = quarlo::ParseRenderOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "quarlo-render: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(quarlo::RenderUsage(), stdout);
    return 0;
  }
  return quarlo::Run(parsed.options);
}
