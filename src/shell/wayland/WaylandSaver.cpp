/*
 * Runs the full-screen show on Wayland. The covers' ready and gone callbacks choose the output
 * that juggles. StartJuggle builds the form and a shared-memory frame, shown in a desynchronized
 * subsurface of that output's cover. Run's loop dispatches events, replays queued input, rehomes
 * the juggle when needed and steps it on a 35 ms timer. Seat input is turned into form calls that
 * wait in m_queued until Dispatch returns, so the form's password check can run its own loop
 * through DispatchAndJuggle. While RouteKeys is set, keys go to the prompt, and moves and rehoming
 * wait. The destructor unhooks every callback before it frees the frame.
 */
#include "shell/wayland/WaylandSaver.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/Cursor.h"
#include "ui/FrameDamage.h"

namespace quarlo {

WaylandSaver::WaylandSaver(WaylandClient& client, OutputCovers& covers, Scene& scene,
                           PasswordPlatform platform)
    : m_client(client), m_covers(covers), m_scene(scene), m_platform(std::move(platform)) {
  // Both callbacks capture this, so the destructor clears them and every other handler set here
  // before the members go.
  m_covers.OnReady([this](OutputCover& cover) { Ready(cover); });
  m_covers.OnGone([this](OutputCover& cover) { Gone(cover); });
  m_client.OnInput({[this](wl_surface* surface, double x, double y) { Motion(surface, x, y); },
                    [this](std::uint32_t serial) {
                      // Hiding the cursor takes the serial of the latest pointer enter, so the
                      // serial is kept here. A negative ShowCursor counter means the cursor should
                      // stay hidden, so it is hidden again on every enter.
                      m_enter_serial = serial;
                      if (CursorCounter() < 0) m_client.HideCursor(serial);
                    },
                    [this](const std::string& text, std::uint32_t keysym) { Key(text, keysym); }});
  // Only hiding is acted on, at the last enter serial; a request to show the cursor changes
  // nothing here.
  SetCursorVisibilityHandler([this](bool visible) {
    if (!visible) m_client.HideCursor(m_enter_serial);
  });
}

WaylandSaver::~WaylandSaver() {
  // Handlers go first, so no event callback can reach the object while it is being torn down.
  SetCursorVisibilityHandler({});
  m_client.OnInput({});
  m_covers.OnReady({});
  m_covers.OnGone({});
  // The bitmap outlives the connection; its pixels go back into memory of its own.
  m_scene.FrameBitmap.UseMemory(nullptr);
  // The shared memory is released only after the bitmap no longer points into it.
  m_frame.reset();
  // The subsurface is destroyed before the surface it wraps.
  if (m_frame_subsurface != nullptr) wl_subsurface_destroy(m_frame_subsurface);
  if (m_frame_surface != nullptr) wl_surface_destroy(m_frame_surface);
}

ScreenSize WaylandSaver::PrimaryScreenSize() const {
  // Empty before any juggle has started and after its output went. Example: a 1920x1080 output at
  // scale 2 gives 3840x2160 device pixels.
  if (m_juggling == nullptr) return {};
  return {m_juggling->width * m_juggling->scale, m_juggling->height * m_juggling->scale};
}

int WaylandSaver::ShowCursor(bool show) { return quarlo::ShowCursor(show); }

void WaylandSaver::Ready(OutputCover& cover) {
  // The leftmost output juggles (the topmost of those at the left edge); the others stay black.
  // Never while the prompt runs: the form's check is still on the stack.
  if (m_juggling != nullptr || m_routed_keys || (m_form != nullptr && !m_rehome)) return;
  // With no form yet, only the leftmost output may start the juggle. Once a form exists and a
  // rehome is due, the first output to become ready takes it.
  if (m_form == nullptr && &cover != Leftmost(false)) return;
  m_rehome = false;
  // The bitmap lets go of the old memory before that memory is freed; StartJuggle makes a new
  // frame.
  m_scene.FrameBitmap.UseMemory(nullptr);
  m_frame.reset();
  StartJuggle(cover);
}

void WaylandSaver::Gone(OutputCover& cover) {
  // The form and its frame memory stay until Ready or Rehome replaces them. Until then Tick still
  // steps but shows nothing, because the frame surface is null.
  if (&cover != m_juggling) return;
  // The juggle starts anew on another output, so that a lock's prompt stays in sight.
  if (m_frame_subsurface != nullptr) wl_subsurface_destroy(m_frame_subsurface);
  if (m_frame_surface != nullptr) wl_surface_destroy(m_frame_surface);
  m_frame_subsurface = nullptr;
  m_frame_surface = nullptr;
  m_juggling = nullptr;
  m_rehome = true;
}

OutputCover* WaylandSaver::Leftmost(bool configured) const {
  OutputCover* leftmost = nullptr;
  for (const auto& cover : m_covers.Covers()) {
    if (configured && (cover->width == 0 || cover->surface == nullptr)) continue;
    // Comparisons are strict, so on a full tie the first cover in order wins. Example: outputs at
    // (1920,0), (0,1080) and (0,0) give (0,0).
    if (leftmost == nullptr || cover->output->x < leftmost->output->x ||
        (cover->output->x == leftmost->output->x && cover->output->y < leftmost->output->y)) {
      leftmost = cover.get();
    }
  }
  return leftmost;
}

void WaylandSaver::Rehome() {
  OutputCover* cover = Leftmost(true);
  // With no configured cover left, m_rehome stays set and Run tries again on its next pass.
  if (cover == nullptr) return;
  m_rehome = false;
  m_scene.FrameBitmap.UseMemory(nullptr);
  m_frame.reset();
  StartJuggle(*cover);
}

void WaylandSaver::StartJuggle(OutputCover& cover) {
  m_juggling = &cover;
  SaverHost& host = *this;
  m_form = std::make_unique<TForm1>(m_scene, smRun, host, m_platform);
  m_form->FormCreate();
  TBitmap& bitmap = m_scene.FrameBitmap;
  // The memory is sized from the frame bitmap as FormCreate leaves it, so the form has to exist
  // first.
  m_frame = ShmPixels::Create(m_client.Shm(), bitmap.Width(), bitmap.Height());
  if (m_frame == nullptr || !bitmap.UseMemory(m_frame)) {
    std::fprintf(stderr, "quarlo: no shared memory for the frame\n");
    // The form exists but has no frame surface, so nothing is shown, and Run's loop ends at its
    // next check.
    m_closing = true;
    return;
  }
  m_frame_surface = wl_compositor_create_surface(m_client.Compositor());
  m_frame_subsurface =
      wl_subcompositor_get_subsurface(m_client.Subcompositor(), m_frame_surface, cover.surface);
  // Frames go on their own, not with the cover's next commit.
  wl_subsurface_set_desync(m_frame_subsurface);
  // Logical units: on a scaled output the image may sit up to a pixel left of centre.
  wl_subsurface_set_position(m_frame_subsurface, m_scene.ImageLeft / cover.scale, 0);
  // Example: ImageLeft 101 at scale 2 places the subsurface at 50 logical units, which is device
  // pixel 100.
  wl_surface_set_buffer_scale(m_frame_surface, cover.scale);
  m_form->FormActivate();
  (void)bitmap.Canvas().TakeChangedRect();
  ShowFrame({0, 0, bitmap.Width(), bitmap.Height()});
  wl_surface_commit(cover.surface);  // places the subsurface
  if (m_started) m_started();
}

void WaylandSaver::ShowFrame(const TRect& rect) {
  // A call before the frame exists, or after its output went, does nothing.
  if (m_frame_surface == nullptr || m_frame == nullptr || rect.IsEmpty()) return;
  wl_surface_attach(m_frame_surface, m_frame->Buffer(), 0, 0);
  wl_surface_damage_buffer(m_frame_surface, rect.Left, rect.Top, rect.Width(), rect.Height());
  wl_surface_commit(m_frame_surface);
}

void WaylandSaver::Tick() {
  if (m_form == nullptr) return;
  const std::vector<TRect> damage = StepAndDamage(m_scene, [this] { m_form->Timer1Timer(); });
  if (damage.empty() || m_frame_surface == nullptr) return;
  // m_frame is set whenever m_frame_surface is, because StartJuggle creates the surface only after
  // the frame succeeded. All damage rectangles go out in one commit.
  wl_surface_attach(m_frame_surface, m_frame->Buffer(), 0, 0);
  for (const TRect& rect : damage) {
    wl_surface_damage_buffer(m_frame_surface, rect.Left, rect.Top, rect.Width(), rect.Height());
  }
  wl_surface_commit(m_frame_surface);
}

void WaylandSaver::Motion(wl_surface* surface, double x, double y) {
  if (m_form == nullptr || m_closing || m_routed_keys) return;
  const OutputCover* cover = m_covers.Find(surface);
  if (surface == m_frame_surface) {
    // On the image itself: its own coordinates, offset by where it stands.
    const std::int32_t scale = m_juggling != nullptr ? m_juggling->scale : 1;
    // ImageLeft is rounded down to a multiple of scale, as the subsurface position was. Example:
    // ImageLeft 101 at scale 2 gives 100, and a pointer at x 10.25 gives floor(100 + 20.5) = 120.
    const auto left = static_cast<double>((m_scene.ImageLeft / scale) * scale);
    const TPoint at = {static_cast<std::int32_t>(std::floor(left + x * scale)),
                       static_cast<std::int32_t>(std::floor(y * scale))};
    m_queued.emplace_back([this, at] { DeliverMouseMove(*m_form, m_scene, at); });
    return;
  }
  if (cover == nullptr) return;
  // Every cover uses the juggling output's scale. Example: juggling output at x 0, this cover at x
  // 1920, scale 1, pointer at 5: the result is 1925.
  const std::int32_t scale = m_juggling != nullptr ? m_juggling->scale : cover->scale;
  // Device pixels from the juggling output's top-left corner, as the covers' moves on X11.
  double offset_x = 0;
  double offset_y = 0;
  if (m_juggling != nullptr && cover != m_juggling) {
    offset_x = cover->output->x - m_juggling->output->x;
    offset_y = cover->output->y - m_juggling->output->y;
  }
  const TPoint at = {static_cast<std::int32_t>(std::floor((offset_x + x) * scale)),
                     static_cast<std::int32_t>(std::floor((offset_y + y) * scale))};
  // Moves on the juggling cover go through DeliverMouseMove; moves on other covers go straight to
  // FormMouseMove.
  if (cover == m_juggling) {
    m_queued.emplace_back([this, at] { DeliverMouseMove(*m_form, m_scene, at); });
  } else {
    m_queued.emplace_back([this, at] { m_form->FormMouseMove(at.X, at.Y); });
  }
}

void WaylandSaver::Key(const std::string& text, std::uint32_t keysym) {
  if (m_routed_keys) {
    // Routed keys skip the queue and run inside the dispatch, since the prompt's own loop is
    // already running.
    m_routed_keys(text, keysym);
    return;
  }
  // Only keys that type a character count, as on X11.
  if (m_form != nullptr && !m_closing && !text.empty()) {
    m_queued.emplace_back([this] { m_form->FormKeyPress(); });
  }
}

bool WaylandSaver::DispatchOnly(std::chrono::milliseconds timeout) {
  // Neither this nor DispatchAndJuggle drains m_queued; only Run does.
  return m_client.Dispatch(static_cast<int>(timeout.count()));
}

void WaylandSaver::TickWhenDue() {
  const auto now = std::chrono::steady_clock::now();
  if (now < m_next_tick) return;
  Tick();
  // Example: a step due at 100 ms runs at 110, and the next is due at 135. After a stall to 300,
  // 135 is already past, so the next becomes 335.
  m_next_tick += kTimer1Interval;
  // After a long stall the timer does not catch up, as a system timer does not.
  if (m_next_tick < now) m_next_tick = now + kTimer1Interval;
}

bool WaylandSaver::DispatchAndJuggle(std::chrono::milliseconds timeout,
                                     const std::function<bool()>& done,
                                     const std::function<void()>& after_step) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + timeout;
  while (!m_closing && !done() && Clock::now() < end) {
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(std::min(end, m_next_tick) - Clock::now());
    // A negative wait is clamped to 0 ms.
    if (!m_client.Dispatch(static_cast<int>(std::max<long long>(wait.count(), 0)))) return false;
    const Clock::time_point due = m_next_tick;
    TickWhenDue();
    // after_step runs only when TickWhenDue moved the timer, which means a step was due.
    if (m_next_tick != due) after_step();
  }
  return true;
}

bool WaylandSaver::Run() {
  using Clock = std::chrono::steady_clock;
  m_next_tick = Clock::now() + kTimer1Interval;
  while (!m_closing) {
    // Rounded up: a wait cut to 0 ms would spin through the last fraction of a millisecond.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_next_tick - Clock::now());
    if (!m_client.Dispatch(static_cast<int>(std::max<long long>(wait.count(), 0)))) return false;
    // Swapping lets input queued while these calls run wait for the next pass, so the loop never
    // iterates over a vector that is growing.
    std::vector<std::function<void()>> queued;
    queued.swap(m_queued);
    for (const auto& input : queued) {
      // Once one input closes the run, the rest is dropped.
      if (!m_closing) input();
    }
    if (m_closing) break;
    if (m_rehome && !m_routed_keys) Rehome();
    TickWhenDue();
  }
  // FormClose runs only when the run ends normally; a broken connection returns false without it.
  if (m_form != nullptr) m_form->FormClose();
  return true;
}

}  // namespace quarlo
