/*
 * Runs the juggle in an X window chosen by HackOptions: RunHack loads the settings, lays the
 * command line over them, picks the target through HackDisplay, waits until it is viewable and
 * opens a WindowCanvas on it. RunFrameLoop then drives HackPicture, drawing everything after a
 * resize or exposure and only damaged rectangles otherwise, while the pause keeps a fixed pace.
 * SIGTERM and SIGINT set g_stop, which the wait and the loop both check, so InstallStopSignals
 * must run before RunHack for a signal to end it with exit code 0 rather than the default
 * termination.
 */
#include "shell/xscreensaver/HackRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "juggle/Juggle.h"
#include "juggle/SceneScale.h"
#include "platform/x11/Display.h"
#include "platform/x11/ForeignWindow.h"
#include "shell/x11/ForeignWindowRun.h"
#include "shell/xscreensaver/HackDisplay.h"
#include "ui/FrameDamage.h"
#include "ui/Settings.h"

namespace quarlo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// 35 ms apart is at most about 28.6 frames a second (1000 / 35).
constexpr auto kFrameInterval = 35ms;
// While the window is not viewable: events wake us at once, this bounds the wait for a signal.
constexpr auto kWaitPoll = 35ms;
constexpr std::uint16_t kOwnWindowWidth = 800;
constexpr std::uint16_t kOwnWindowHeight = 600;

// Set only by the signal handler and read by Stopped(); volatile sig_atomic_t is a type a handler
// may write.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnStopSignal(int /*signal*/) { g_stop = 1; }

bool Stopped() { return g_stop != 0; }

// The scene sized to one window, and the black around it.
class HackPicture {
 public:
  HackPicture(Scene& scene, WindowCanvas& canvas) : m_scene(scene), m_canvas(canvas) {}

  // The full-screen rules on the window's size: the frame at ImageLeft, black margins.
  void Resize(std::int32_t width, std::int32_t height) {
    m_width = width;
    m_height = height;
    ComputeScene(m_scene, width, height);
    // Below 10 pixels of width the scale leaves no cube size: such a window stays black.
    m_has_cubes = m_scene.CubeSize > 0;
    // The juggle is set up only when the scale leaves a cube size.
    if (m_has_cubes) InitializeJuggle(m_scene);
    // One black bitmap serves both margins, so it takes the wider: width 1000, ImageLeft 100 and a
    // frame 750 wide give FrameRight 850 and a right margin of 150, so it is 150 wide and the left
    // margin copies 100 of it. With no cubes it spans the whole width.
    const std::int32_t margin = std::max(m_scene.ImageLeft, width - FrameRight());
    m_black.SetSize(m_has_cubes ? margin : width, height);
    m_black.Canvas().Brush.Color = clBlack;
    m_black.Canvas().FillRect({0, 0, m_black.Width(), m_black.Height()});
  }

  [[nodiscard]] std::int32_t Width() const { return m_width; }
  [[nodiscard]] std::int32_t Height() const { return m_height; }

  // Everything again: after a resize or an exposure.
  bool DrawAll() {
    // With cubes, the frame's pending changed area is taken and dropped, since the whole frame is
    // copied here; then the left margin, the right margin and the frame at ImageLeft.
    const TRect black{0, 0, m_black.Width(), m_black.Height()};
    if (!m_has_cubes) return m_canvas.CopyRect(black, m_black, black);
    (void)m_scene.FrameBitmap.Canvas().TakeChangedRect();
    const std::int32_t right_margin = m_width - FrameRight();
    bool ok = true;
    if (m_scene.ImageLeft > 0) {
      ok = m_canvas.CopyRect({0, 0, m_scene.ImageLeft, m_height}, m_black,
                             {0, 0, m_scene.ImageLeft, m_height});
    }
    // A failed copy skips what follows and makes the result false.
    if (ok && right_margin > 0) {
      ok = m_canvas.CopyRect({FrameRight(), 0, m_width, m_height}, m_black,
                             {0, 0, right_margin, m_height});
    }
    const TRect frame{0, 0, m_scene.FrameBitmap.Width(), m_scene.FrameBitmap.Height()};
    return ok && CopyFrame(frame);
  }

  // One frame step; only what it changed goes to the window: a rectangle per cube while they
  // are few, else the tiles they touch.
  bool Step() {
    if (!m_has_cubes) return true;
    // StepAndDamage runs ProcessNextFrame and yields the rectangles to send; the first failed copy
    // ends the step with false.
    for (const TRect& rect : StepAndDamage(m_scene, [this] { ProcessNextFrame(m_scene); })) {
      if (!CopyFrame(rect)) return false;
    }
    return true;
  }

 private:
  [[nodiscard]] std::int32_t FrameRight() const {
    return m_scene.ImageLeft + m_scene.FrameBitmap.Width();
  }
  bool CopyFrame(const TRect& rect) {
    // Frame coordinates shift right by ImageLeft into window coordinates; the frame sits at the
    // window's top, so y is unchanged.
    const TRect dest{rect.Left + m_scene.ImageLeft, rect.Top, rect.Right + m_scene.ImageLeft,
                     rect.Bottom};
    return m_canvas.CopyRect(dest, m_scene.FrameBitmap, rect);
  }

  Scene& m_scene;
  WindowCanvas& m_canvas;
  TBitmap m_black;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  bool m_has_cubes = false;
};

// Frames per second on standard error, once a second.
class FpsMeter {
 public:
  explicit FpsMeter(bool on) : m_on(on), m_since(Clock::now()) {}
  void Frame() {
    if (!m_on) return;
    ++m_frames;
    const auto now = Clock::now();
    const std::chrono::duration<double> elapsed = now - m_since;
    // Prints once at least a second has passed: 29 frames over 1.015 s print 28.6 fps. Then it
    // counts afresh from now.
    if (elapsed < 1s) return;
    std::fprintf(stderr, "quarlo: %.1f fps\n", m_frames / elapsed.count());
    m_frames = 0;
    m_since = now;
  }

 private:
  bool m_on;
  Clock::time_point m_since;
  int m_frames = 0;
};

// The window to draw into, or nullopt with a message printed.
std::optional<std::uint32_t> TargetWindow(const HackOptions& options, HackDisplay& display) {
  switch (options.target) {
    case HackTarget::WindowId:
      return options.window_id;
    case HackTarget::OwnWindow:
      return display.CreateWindow(kOwnWindowWidth, kOwnWindowHeight);
    case HackTarget::Root:
      break;
  }
  const char* given = std::getenv("XSCREENSAVER_WINDOW");
  // An unset or empty XSCREENSAVER_WINDOW falls back to this connection's root window.
  if (given == nullptr || *given == '\0') return display.RootWindow();
  const auto id = ParseWindowId(given);
  // A value that does not parse ends the run: the nullopt makes RunHack return 1.
  if (!id) {
    std::fprintf(stderr, "quarlo: XSCREENSAVER_WINDOW is not a window id: '%s'\n", given);
  }
  return id;
}

// Waits until the window can be seen; false when it is gone or a signal came first.
bool WaitViewable(ForeignWindow& window, HackDisplay& display) {
  const WindowState state = WaitUntilViewable(
      window, kWaitPoll, [&display] { return !Stopped() && !display.QuitRequested(); }, {});
  // A signal can arrive as the window becomes viewable, so Stopped() is checked again. The
  // keep-waiting test also runs QuitRequested, so q or Esc ends the wait too.
  return state == WindowState::Viewable && !Stopped();
}

}  // namespace

void InstallStopSignals() {
  // Zero-initialised, so sa_flags is 0; both signals share the handler, which only sets g_stop.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int RunHack(const HackOptions& options) {
  std::string reason;
  if (!DisplayAvailable(reason)) {
    std::fprintf(stderr, "quarlo: %s\n", reason.c_str());
    return 1;
  }
  Scene scene;
  LoadSettings(scene);
  // Command-line values override the loaded settings; --wireframe can only turn rendering off.
  if (options.count) scene.NumCubes = *options.count;
  if (options.wireframe) scene.Rendered = false;

  HackDisplay display;
  const std::optional<std::uint32_t> id = TargetWindow(options, display);
  if (!id) return 1;
  ForeignWindow window(*id);
  // Both connections must be up: display for events and picking the target, window for drawing.
  if (!display.Connected() || !window.Connected()) {
    std::fprintf(stderr, "quarlo: cannot open the display\n");
    return 1;
  }
  // An id naming no window is an error (exit 1); one that is only unmapped is waited for next.
  if (window.State() == WindowState::Gone) {
    std::fprintf(stderr, "quarlo: no window 0x%x\n", *id);
    return 1;
  }
  // A wait ended by a signal, a quit or the window's end is a normal exit with 0.
  if (!WaitViewable(window, display)) return 0;

  WindowCanvas canvas(window);
  if (canvas.Status() == CanvasStatus::Unsupported) {
    std::fprintf(stderr, "quarlo: cannot draw into window 0x%x: %s\n", *id,
                 canvas.Unsupported().c_str());
    return 1;
  }
  // A status that is neither Ready nor Unsupported ends quietly with 0.
  if (canvas.Status() != CanvasStatus::Ready) return 0;

  HackPicture picture(scene, canvas);
  FpsMeter fps(options.fps);
  // Forces a size check on the first frame; the picture starts at 0 by 0, so a real window size
  // resizes it and draws everything.
  bool first = true;
  auto next_frame = Clock::now();
  RunFrameLoop(
      window, {.go_on =
                   [&] {
                     return !Stopped() && !display.QuitRequested() &&
                            window.State() != WindowState::Gone;
                   },
               .draw_frame =
                   [&] {
                     const bool size_changed = window.TakeConfigured() || first;
                     bool exposed = window.TakeExposed();
                     first = false;
                     if (size_changed) {
                       const std::optional<TRect> rect = window.GetWindowRect();
                       if (!rect) return false;
                       // Only a change in width or height rebuilds the scene; a configure that
                       // just moves the window keeps it, and everything is drawn only if it was
                       // also exposed.
                       if (rect->Width() != picture.Width() || rect->Height() != picture.Height()) {
                         picture.Resize(rect->Width(), rect->Height());
                         exposed = true;
                       }
                     }
                     const bool drawn = exposed ? picture.DrawAll() : picture.Step();
                     // Only frames whose copies all succeeded count; false goes back to
                     // RunFrameLoop.
                     if (drawn) fps.Frame();
                     return drawn;
                   },
               .pause =
                   [&] {
                     // Frames are due at 0, 35, 70 ms; if one ends at 90 ms, next_frame 70 is
                     // behind, becomes 90 and the sleep returns at once, so the next is due at
                     // 125.
                     next_frame += kFrameInterval;
                     const auto now = Clock::now();
                     // A late frame starts the count anew rather than rushing to catch up.
                     if (next_frame < now) next_frame = now;
                     std::this_thread::sleep_until(next_frame);
                   },
               .after_events = {}});
  return 0;
}

}  // namespace quarlo
