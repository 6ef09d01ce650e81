// Grabbing the keyboard and the pointer, as a lock does: while held, no other program sees what is
// typed or clicked.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <string>

namespace quarlo {

enum class GrabResult {
  Grabbed,
  HeldByAnother,  // another client holds a grab, or the device is frozen
  NotViewable,    // the window is not mapped (yet)
  Failed,         // no connection, a bad window, or the server refused otherwise
};

// What a grab request's reply status means.
[[nodiscard]] GrabResult FromGrabStatus(std::uint8_t status);
// The pointer events a grab asks for: what a lock passes on.
inline constexpr std::uint16_t kGrabPointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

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

// How long a lock keeps trying before it gives up: enough for another program's menu or drag to
// end, short enough for a locker that waits on us.
inline constexpr std::chrono::milliseconds kLockPatience{5000};
inline constexpr std::chrono::milliseconds kGrabRetryInterval{50};

}  // namespace quarlo
