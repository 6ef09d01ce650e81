// The full-screen run on a Wayland compositor: TForm1 over the covers of every output, the frame
// bitmap in shared memory shown in a subsurface of the juggling output's cover, a step every 35 ms
// with one damaged rectangle per cube, input from the seat to the movement and key rules.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "juggle/Scene.h"
#include "platform/wayland/ShmPixels.h"
#include "platform/wayland/WaylandClient.h"
#include "shell/wayland/OutputCovers.h"
#include "ui/SaverForm.h"
#include "ui/SaverHost.h"

struct wl_surface;
struct wl_subsurface;

namespace quarlo {

class WaylandSaver final : private SaverHost {
 public:
  static constexpr std::chrono::milliseconds kTimer1Interval{35};

  // covers must cover the outputs already (CoverAll); platform is the password check's.
  WaylandSaver(WaylandClient& client, OutputCovers& covers, Scene& scene,
               PasswordPlatform platform);
  ~WaylandSaver() override;
  WaylandSaver(const WaylandSaver&) = delete;
  WaylandSaver& operator=(const WaylandSaver&) = delete;

  // Until the run closes; false when the connection broke.
  bool Run();
  // Ends the run whatever the password: for a lock that the compositor refused.
  void Stop() { m_closing = true; }
  // Called once the juggle is on screen.
  void OnJuggleStarted(std::function<void()> started) { m_started = std::move(started); }
  // Dispatches events for up to timeout without stepping the juggle.
  bool DispatchOnly(std::chrono::milliseconds timeout);
  // For a prompt's own loop: dispatches events and steps the juggle on its timer, as the run does,
  // calling after_step after each step, until done() says so or timeout has passed; input goes
  // where RouteKeys says. False when the connection broke.
  bool DispatchAndJuggle(std::chrono::milliseconds timeout, const std::function<bool()>& done,
                         const std::function<void()>& after_step);
  // Shows the frame bitmap's rect anew on the juggling output.
  void ShowFrame(const TRect& rect);
  [[nodiscard]] Scene& TheScene() { return m_scene; }
  // While set, keys go here instead of the key rule, and moves are ignored.
  void RouteKeys(std::function<void(const std::string& text, std::uint32_t keysym)> keys) {
    m_routed_keys = std::move(keys);
  }

 private:
  void Close() override { m_closing = true; }
  [[nodiscard]] std::uint64_t Handle() const override { return 0; }
  [[nodiscard]] ScreenSize PrimaryScreenSize() const override;
  [[nodiscard]] TPoint CursorPos() const override { return {-1, -1}; }
  int ShowCursor(bool show) override;

  void Ready(OutputCover& cover);
  void Gone(OutputCover& cover);
  void StartJuggle(OutputCover& cover);
  // After the juggling output went: the juggle on the leftmost output still covered.
  void Rehome();
  // The cover of the leftmost output (the topmost of those at the left edge); configured: only
  // among those the compositor has configured.
  [[nodiscard]] OutputCover* Leftmost(bool configured) const;
  void Tick();
  // The step when it is due, and the timer moved on.
  void TickWhenDue();
  void Motion(wl_surface* surface, double x, double y);
  void Key(const std::string& text, std::uint32_t keysym);

  WaylandClient& m_client;
  OutputCovers& m_covers;
  Scene& m_scene;
  PasswordPlatform m_platform;
  std::unique_ptr<TForm1> m_form;
  OutputCover* m_juggling = nullptr;
  wl_surface* m_frame_surface = nullptr;
  wl_subsurface* m_frame_subsurface = nullptr;
  std::shared_ptr<ShmPixels> m_frame;
  std::function<void(const std::string&, std::uint32_t)> m_routed_keys;
  // Input that reaches the rules after the dispatch that brought it: the password check runs a
  // loop of its own, which an event callback should not.
  std::vector<std::function<void()>> m_queued;
  std::function<void()> m_started;
  std::uint32_t m_enter_serial = 0;
  bool m_closing = false;
  bool m_rehome = false;
  std::chrono::steady_clock::time_point m_next_tick;  // the frame timer's next step
};

}  // namespace quarlo
