/*
 * Turns X grab replies into GrabResult values and retries grabs that may soon succeed. Each Try
 * function sends one grab request and blocks on its reply, which FromReply frees and maps through
 * FromGrabStatus. The Grab functions wrap a Try in Retry, which repeats only on HeldByAnother or
 * NotViewable, sleeping kGrabRetryInterval between attempts. Describe turns any result into a
 * short line of text.
 */
#include "platform/x11/InputGrab.h"

#include <cstdlib>
#include <thread>

#include "platform/x11/XcbOwned.h"

namespace quarlo {
GrabResult FromGrabStatus(std::uint8_t status) {
  switch (status) {
    case XCB_GRAB_STATUS_SUCCESS:
      return GrabResult::Grabbed;
    // A frozen device is grouped with an existing grab, so Retry keeps trying for both; any status
    // not listed here becomes Failed and ends Retry at once.
    case XCB_GRAB_STATUS_ALREADY_GRABBED:
    case XCB_GRAB_STATUS_FROZEN:
      return GrabResult::HeldByAnother;
    case XCB_GRAB_STATUS_NOT_VIEWABLE:
      return GrabResult::NotViewable;
    default:
      return GrabResult::Failed;
  }
}

namespace {

template <typename Reply>
GrabResult FromReply(Reply* raw_reply) {
  // Owning the reply frees it on both paths; a null reply (the request got an error) counts as
  // Failed.
  const XcbOwned<Reply> reply(raw_reply);
  return reply ? FromGrabStatus(reply->status) : GrabResult::Failed;
}

template <typename Attempt>
GrabResult Retry(Attempt attempt, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The first attempt always runs, so a patience of 0 or below the interval gives exactly one try.
  GrabResult result = attempt();
  // Another client's grab may be short-lived, and a window manager maps a new window late.
  while ((result == GrabResult::HeldByAnother || result == GrabResult::NotViewable) &&
         std::chrono::steady_clock::now() + kGrabRetryInterval <= deadline) {
    std::this_thread::sleep_for(kGrabRetryInterval);
    result = attempt();
  }
  return result;
}

bool Usable(xcb_connection_t* connection) {
  // A connection already in error would fail every request, so no grab is sent on it.
  return connection != nullptr && xcb_connection_has_error(connection) == 0;
}

}  // namespace

GrabResult TryGrabKeyboard(xcb_connection_t* connection, xcb_window_t window) {
  // An absent window is refused before any request is sent.
  if (!Usable(connection) || window == XCB_WINDOW_NONE) return GrabResult::Failed;
  return FromReply(
      xcb_grab_keyboard_reply(connection,
                              xcb_grab_keyboard(connection, 1, window, XCB_CURRENT_TIME,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                              nullptr));
}

GrabResult TryGrabPointer(xcb_connection_t* connection, xcb_window_t window) {
  if (!Usable(connection) || window == XCB_WINDOW_NONE) return GrabResult::Failed;
  // No cursor of its own: the window's cursor shows, so the saver still decides when it is blank.
  return FromReply(xcb_grab_pointer_reply(
      connection,
      xcb_grab_pointer(connection, 1, window, kGrabPointerEvents, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
      nullptr));
}

GrabResult GrabKeyboard(xcb_connection_t* connection, xcb_window_t window,
                        std::chrono::milliseconds patience) {
  // Capturing by reference is fine because Retry runs the attempts before returning.
  return Retry([&] { return TryGrabKeyboard(connection, window); }, patience);
}

GrabResult GrabPointer(xcb_connection_t* connection, xcb_window_t window,
                       std::chrono::milliseconds patience) {
  return Retry([&] { return TryGrabPointer(connection, window); }, patience);
}

std::string Describe(GrabResult result) {
  switch (result) {
    case GrabResult::Grabbed:
      return "grabbed";
    case GrabResult::HeldByAnother:
      return "another program holds it";
    case GrabResult::NotViewable:
      return "the window is not on the screen";
    case GrabResult::Failed:
      break;
  }
  return "the X server refused";
}

}  // namespace quarlo
