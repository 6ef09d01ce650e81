#include "shell/x11/Preview.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>

#include "juggle/Juggle.h"
#include "juggle/PreviewScene.h"
#include "platform/StrToInt.h"
#include "platform/x11/ForeignWindow.h"
#include "shell/x11/ForeignWindowRun.h"

namespace quarlo {
namespace {

using namespace std::chrono_literals;

constexpr auto kFrameSleep = 23ms;
// While the window is not viewable: events wake us at once, and this bounds the wait for changes
// that send us none (an ancestor mapped).
constexpr auto kWaitPoll = 40ms;

// Waits for the window, sets the scene up for it and draws until it is no longer viewable.
void PreviewInto(Scene& scene, ForeignWindow& window,
                 const std::function<void()>& process_messages) {
  const WindowState state = WaitUntilViewable(
      window, kWaitPoll, [] { return true; }, process_messages);
  if (state != WindowState::Viewable) return;

  const std::optional<TRect> window_rect = window.GetWindowRect();
  if (!window_rect) return;
  const std::int32_t PreviewWidth = window_rect->Right - window_rect->Left + 1;
  const std::int32_t PreviewHeight = window_rect->Bottom - window_rect->Top + 1;
  const TRect PreviewRect{0, 0, PreviewWidth - 1, PreviewHeight - 1};

  WindowCanvas PreviewCanvas(window);
  if (PreviewCanvas.Status() == CanvasStatus::Unsupported) {
    std::fprintf(stderr, "quarlo: no preview: %s\n", PreviewCanvas.Unsupported().c_str());
  }
  if (PreviewCanvas.Status() != CanvasStatus::Ready) return;

  const bool has_cubes = StartPreviewScene(scene, PreviewWidth, PreviewHeight);

  // ProcessMessages after each pause: our X events, then the application's.
  RunFrameLoop(window, {.go_on = [&window] { return window.State() == WindowState::Viewable; },
                        .draw_frame =
                            [&] {
                              if (has_cubes) ProcessNextFrame(scene);
                              return PreviewCanvas.CopyRect(PreviewRect, scene.FrameBitmap,
                                                            PreviewRect);
                            },
                        .pause = [] { std::this_thread::sleep_for(kFrameSleep); },
                        .after_events = process_messages});
}

}  // namespace

int RunPreview(Scene& scene, const std::string& handle_param, InstanceLock& lock,
               const std::function<void()>& process_messages) {
  const std::int32_t PreviewWnd = StrToInt(handle_param);
  int exit_code = 0;
  {
    // Window ids are 32-bit patterns; a negative handle is simply no window.
    ForeignWindow window(static_cast<std::uint32_t>(PreviewWnd));
    if (window.Connected()) {
      PreviewInto(scene, window, process_messages);
    } else {
      std::fprintf(stderr, "quarlo: cannot open the display for the preview\n");
      exit_code = 1;
    }
  }
  scene.FrameBitmap.SetSize(0, 0);
  lock.Close();
  return exit_code;
}

}  // namespace quarlo
