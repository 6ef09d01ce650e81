// What holds a locked screen on X11: one black override-redirect window over the whole root, the
// keyboard and pointer grabbed for it, kept on top of whatever maps later and taken back whenever
// another client unmaps, lowers or covers it. Nothing else is drawn here.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/x11/InputGrab.h"

namespace quarlo {

class GuardScreen {
 public:
  // Connects to $DISPLAY; nullptr with the reason when it cannot.
  static std::unique_ptr<GuardScreen> Connect(std::string& reason);
  ~GuardScreen();
  GuardScreen(const GuardScreen&) = delete;
  GuardScreen& operator=(const GuardScreen&) = delete;

  [[nodiscard]] xcb_connection_t* Connection() const { return m_connection; }
  [[nodiscard]] bool Lost() const { return xcb_connection_has_error(m_connection) != 0; }
  [[nodiscard]] xcb_window_t Window() const { return m_window; }

  // Both grabs on the root window, before anything is shown: a lock that cannot hold the input
  // must never look locked. Tries until patience runs out; empty when held, else what is missing.
  std::string HoldInput(std::chrono::milliseconds patience);
  // Maps the black window over the root, raises it and moves both grabs onto it.
  void Cover();
  // What a lost grab, an unmap or a restack needs: the window mapped, on top, both grabs held.
  // Returns what is not held (empty when all is well).
  std::string Keep();
  // One event from the loop; true when it asks for Keep() now.
  bool NeedsKeep(const xcb_generic_event_t& event);
  // The window is gone (another client destroyed it): a new one is needed, and new children.
  [[nodiscard]] bool WindowDestroyed() const { return m_destroyed; }
  // Gives back the grabs and takes the window away: the screen is unlocked.
  void Release();

 private:
  GuardScreen() = default;
  void CreateWindow();

  xcb_connection_t* m_connection = nullptr;
  xcb_screen_t* m_screen = nullptr;
  xcb_window_t m_window = XCB_WINDOW_NONE;
  xcb_cursor_t m_blank_cursor = XCB_CURSOR_NONE;
  bool m_destroyed = false;
};

}  // namespace quarlo
