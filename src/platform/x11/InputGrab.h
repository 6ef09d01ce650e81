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
class InputGrab {
 public:
  static constexpr std::chrono::milliseconds kPatience{1000};

  // Grabs both, each retried for up to kPatience; whatever cannot be had is said on standard
  // error and the run goes on without it.
  InputGrab(xcb_connection_t* connection, xcb_window_t window);
  ~InputGrab();
  InputGrab(const InputGrab&) = delete;
  InputGrab& operator=(const InputGrab&) = delete;

  [[nodiscard]] bool KeyboardHeld() const { return m_keyboard; }
  [[nodiscard]] bool PointerHeld() const { return m_pointer; }

 private:
  xcb_connection_t* m_connection;
  bool m_keyboard = false;
  bool m_pointer = false;
};

// For a full-screen run: the grab while a password is in force, that is while the per-user
// registry flag "ScreenSaveUsePassword" under "Control Panel\Desktop" is a non-zero dword;
// nullptr otherwise, also when the flag cannot be read.
[[nodiscard]] std::unique_ptr<InputGrab> GrabInputWhileLocked(xcb_connection_t* connection,
                                                              xcb_window_t window);

}  // namespace quarlo
