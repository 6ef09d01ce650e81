// Locking the input while a password is in force: the saver holds the keyboard and the pointer,
// so no other program sees what is typed or clicked until the run ends.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <string>

namespace quarlo {

enum class GrabResult {
  Grabbed,
  HeldByAnother,  // another client holds a grab, or the device is frozen
  NotViewable,    // the window is not mapped (yet)
  Failed,         // no connection, a bad window, or the server refused otherwise
};

// One attempt each. owner_events is on: windows of the same client (the saver window, the password
// dialog) get their events as usual; every other client's input comes to `window` instead.
GrabResult TryGrabKeyboard(xcb_connection_t* connection, xcb_window_t window);
GrabResult TryGrabPointer(xcb_connection_t* connection, xcb_window_t window);

// Tries until it is Grabbed or patience runs out; the last result.
GrabResult GrabKeyboard(xcb_connection_t* connection, xcb_window_t window,
                        std::chrono::milliseconds patience);
GrabResult GrabPointer(xcb_connection_t* connection, xcb_window_t window,
                       std::chrono::milliseconds patience);

// A short reason for the standard-error line that says a grab could not be had.
[[nodiscard]] std::string Describe(GrabResult result);

// Holds the keyboard and the pointer for a window from construction to destruction. The
// connection must outlive it; it is the toolkit's own, so the toolkit's windows keep their events.
// It never waits: the caller tries again while the juggle goes on, and gives up after a while.
class InputGrab {
 public:
  // How long the blocking helpers above are given, as when the password dialog hands the
  // keyboard back.
  static constexpr std::chrono::milliseconds kPatience{1000};
  // How long a locked run keeps trying before it ends as a failed lock: enough for another
  // program's menu or drag to end, short enough for a locker that waits on us.
  static constexpr std::chrono::milliseconds kLockPatience{5000};
  static constexpr std::chrono::milliseconds kRetryInterval{50};

  // One attempt at each.
  InputGrab(xcb_connection_t* connection, xcb_window_t window);
  ~InputGrab();
  InputGrab(const InputGrab&) = delete;
  InputGrab& operator=(const InputGrab&) = delete;

  // Another attempt at what is not held yet; true once both are held.
  bool TryAgain();
  [[nodiscard]] bool Held() const { return KeyboardHeld() && PointerHeld(); }
  [[nodiscard]] bool KeyboardHeld() const { return m_keyboard == GrabResult::Grabbed; }
  [[nodiscard]] bool PointerHeld() const { return m_pointer == GrabResult::Grabbed; }
  // What is not held and why, for the line that says the lock failed; empty when both are held.
  [[nodiscard]] std::string Missing() const;

 private:
  xcb_connection_t* m_connection;
  xcb_window_t m_window;
  GrabResult m_keyboard = GrabResult::Failed;
  GrabResult m_pointer = GrabResult::Failed;
};

// For a full-screen run: the grab while a password is in force (maybe not held yet); nullptr
// otherwise.
[[nodiscard]] std::unique_ptr<InputGrab> GrabInputWhileLocked(xcb_connection_t* connection,
                                                              xcb_window_t window);

}  // namespace quarlo
