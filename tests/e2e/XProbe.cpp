/*
 * Answers questions about an X display for the tests, each from a fresh connection that ConnectX
 * opens inside the function. CursorVisible speaks XFIXES through raw xcb_send_request calls, using
 * the request and reply layouts declared here; the other probes use core requests only.
 * HeldByAnother tries a grab and gives it back at once, and the keyboard and pointer probes hand
 * it their grab and ungrab calls. GrabHolder does the opposite: it keeps its own connection and a
 * window that holds both grabs until Release or its destruction.
 */
#include "XProbe.h"

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "Harness.h"
#include "platform/x11/XcbOwned.h"

namespace quarlo::e2e {
namespace {

// Deduces T from the reply pointer, so callers need not spell out the reply type.
template <typename T>
XcbOwned<T> Owned(T* reply) {
  return XcbOwned<T>(reply);
}

// XFixes by its wire format, so that the tests need no more than libxcb itself.
xcb_extension_t xfixes_extension = {"XFIXES", 0};
constexpr std::uint8_t kXFixesQueryVersion = 0;
constexpr std::uint8_t kXFixesGetCursorImage = 4;

// The wire layout of QueryVersion. The opcodes and length stay zero because xcb_send_request fills
// in the header from the protocol description. client_major and client_minor declare the version
// this client speaks.
struct QueryVersionRequest {
  std::uint8_t major_opcode = 0;
  std::uint8_t minor_opcode = 0;
  std::uint16_t length = 0;
  std::uint32_t client_major = 4;
  std::uint32_t client_minor = 0;
};

struct GetCursorImageRequest {
  std::uint8_t major_opcode = 0;
  std::uint8_t minor_opcode = 0;
  std::uint16_t length = 0;
};

// The 32-byte reply header. Width times height ARGB pixels, one 32-bit word each, follow it
// directly, and the static_assert keeps that true for the pointer arithmetic in CursorVisible.
struct GetCursorImageReply {
  std::uint8_t response_type;
  std::uint8_t pad0;
  std::uint16_t sequence;
  std::uint32_t length;
  std::int16_t x;
  std::int16_t y;
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t xhot;
  std::uint16_t yhot;
  std::uint32_t cursor_serial;
  std::uint8_t pad1[8];
};
static_assert(sizeof(GetCursorImageReply) == 32);

// Sends one XFixes request and waits for its reply; nullptr on an error.
template <typename Request>
void* XFixes(xcb_connection_t* c, std::uint8_t opcode, Request request) {
  iovec parts[3] = {};  // xcb may use the two before the request
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof(request);
  // One iovec, this extension and opcode, and a reply expected (isvoid 0).
  const xcb_protocol_request_t protocol = {1, &xfixes_extension, opcode, 0};
  // The request is checked, so an error comes back through xcb_wait_for_reply rather than the
  // event queue; a sequence of 0 means the request could not be sent.
  const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &protocol);
  if (sequence == 0) return nullptr;
  xcb_generic_error_t* error = nullptr;
  void* reply = xcb_wait_for_reply(c, sequence, &error);
  // The error is only freed: the caller sees a nullptr reply instead.
  std::free(error);
  return reply;
}

std::string Name(xcb_connection_t* c, xcb_window_t window) {
  // Reads at most 256 four-byte units of WM_NAME, of any type, so a longer title is cut short and
  // cannot match. A window without WM_NAME gives an empty string.
  const auto reply = Owned(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
      nullptr));
  if (!reply) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace

std::optional<bool> CursorVisible(const std::string& display) {
  xcb_window_t root = 0;
  const XConnection c = ConnectX(display, root);
  // ConnectX leaves root at 0 when it could not connect, and every probe treats that as no answer.
  if (root == 0) return std::nullopt;
  // xcb_get_extension_data asks the server whether XFIXES is present on this connection.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c.get(), &xfixes_extension);
  if (extension == nullptr || extension->present == 0) return std::nullopt;
  // The server answers XFIXES requests only after the client has said which version it speaks.
  const auto version = Owned(XFixes(c.get(), kXFixesQueryVersion, QueryVersionRequest{}));
  if (!version) return std::nullopt;
  const auto reply = Owned(static_cast<GetCursorImageReply*>(
      XFixes(c.get(), kXFixesGetCursorImage, GetCursorImageRequest{})));
  if (!reply) return std::nullopt;
  // The pixels start right after the 32-byte header.
  const auto* argb = reinterpret_cast<const std::uint32_t*>(reply.get() + 1);
  const std::size_t count = std::size_t{reply->width} * reply->height;
  // length counts the four-byte words after the header, one per pixel, so a reply shorter than
  // width times height is rejected before any read. For example, a 24 by 24 cursor needs a length
  // of at least 576.
  if (reply->length < count) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    // The top byte is alpha. One non-zero alpha makes the cursor visible, while a 0 by 0 or fully
    // transparent image gives false.
    if ((argb[i] >> 24) != 0) return true;
  }
  return false;
}

std::uint32_t InputFocus(const std::string& display) {
  xcb_window_t root = 0;
  const XConnection c = ConnectX(display, root);
  if (root == 0) return 0;
  const auto reply =
      Owned(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
  // Without a reply the result is 0, the same as no focus.
  return reply ? reply->focus : 0;
}

namespace {

// One grab attempt on the root, let go at once when it succeeds; true when another client holds
// the device. grab asks for it and returns the reply's status (nullopt without a reply).
bool HeldByAnother(
    const std::string& display,
    const std::function<std::optional<std::uint8_t>(xcb_connection_t*, xcb_window_t)>& grab,
    const std::function<void(xcb_connection_t*)>& ungrab) {
  xcb_window_t root = 0;
  const XConnection c = ConnectX(display, root);
  if (root == 0) return false;
  const std::optional<std::uint8_t> status = grab(c.get(), root);
  if (!status) return false;
  // A grab that succeeds is our own, so it is given back and flushed at once and the probe does
  // not leave the device held.
  if (*status == XCB_GRAB_STATUS_SUCCESS) {
    ungrab(c.get());
    xcb_flush(c.get());
  }
  // Only AlreadyGrabbed and Frozen count as held by another; other refusals, such as NotViewable
  // or InvalidTime, give false.
  return *status == XCB_GRAB_STATUS_ALREADY_GRABBED || *status == XCB_GRAB_STATUS_FROZEN;
}

}  // namespace

bool KeyboardHeldByAnother(const std::string& display) {
  return HeldByAnother(
      display,
      [](xcb_connection_t* c, xcb_window_t root) -> std::optional<std::uint8_t> {
        const auto reply = Owned(
            xcb_grab_keyboard_reply(c,
                                    xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
        if (!reply) return std::nullopt;
        return reply->status;
      },
      [](xcb_connection_t* c) { xcb_ungrab_keyboard(c, XCB_CURRENT_TIME); });
}

bool PointerHeldByAnother(const std::string& display) {
  return HeldByAnother(
      display,
      [](xcb_connection_t* c, xcb_window_t root) -> std::optional<std::uint8_t> {
        const auto reply = Owned(xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(c, 0, root, XCB_EVENT_MASK_POINTER_MOTION, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                             XCB_CURRENT_TIME),
            nullptr));
        if (!reply) return std::nullopt;
        return reply->status;
      },
      [](xcb_connection_t* c) { xcb_ungrab_pointer(c, XCB_CURRENT_TIME); });
}

std::vector<std::uint32_t> WindowsNamed(const std::string& display, const std::string& name) {
  std::vector<std::uint32_t> found;
  xcb_window_t root = 0;
  const XConnection c = ConnectX(display, root);
  if (root == 0) return found;
  for (const xcb_window_t w : ViewableWindows(c.get(), root)) {
    // Titles are compared byte for byte with the exact name.
    if (Name(c.get(), w) == name) found.push_back(w);
  }
  return found;
}

std::uint32_t TransientFor(const std::string& display, std::uint32_t window) {
  xcb_window_t root = 0;
  const XConnection c = ConnectX(display, root);
  if (root == 0) return 0;
  const auto reply = Owned(xcb_get_property_reply(
      c.get(),
      xcb_get_property(c.get(), 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
      nullptr));
  // Fewer than four bytes means there is no window value, so the result is 0.
  if (!reply || xcb_get_property_value_length(reply.get()) < 4) return 0;
  std::uint32_t owner = 0;
  // memcpy reads the value without assuming the reply data is aligned for a uint32.
  std::memcpy(&owner, xcb_get_property_value(reply.get()), sizeof(owner));
  return owner;
}

WindowGeometry Geometry(const std::string& display, std::uint32_t window) {
  WindowGeometry geometry;
  xcb_window_t root = 0;
  const XConnection c = ConnectX(display, root);
  if (root == 0) return geometry;
  const auto size =
      Owned(xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), window), nullptr));
  // get_geometry's x and y are relative to the parent, so the window's 0,0 is translated to the
  // root to find its place on the screen.
  const auto place = Owned(xcb_translate_coordinates_reply(
      c.get(), xcb_translate_coordinates(c.get(), window, root, 0, 0), nullptr));
  // Both replies are needed; otherwise all four fields stay 0.
  if (!size || !place) return geometry;
  return {place->dst_x, place->dst_y, size->width, size->height};
}

bool SendCloseRequest(const std::string& display, std::uint32_t window) {
  xcb_window_t root = 0;
  const XConnection c = ConnectX(display, root);
  if (root == 0) return false;
  const auto atom = [&](const char* name) -> xcb_atom_t {
    // only_if_exists is 0, so a missing atom is created; NONE stands for a failed request.
    const auto reply = Owned(xcb_intern_atom_reply(
        c.get(), xcb_intern_atom(c.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  };
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  // The second data word carries the timestamp, CurrentTime here.
  message.data.data32[1] = XCB_CURRENT_TIME;
  if (message.type == xcb_atom_t{XCB_ATOM_NONE} ||
      message.data.data32[0] == xcb_atom_t{XCB_ATOM_NONE}) {
    return false;
  }
  // With propagate 0 and an empty event mask, the event goes to the client that created the
  // window, which is how a window manager delivers WM_DELETE_WINDOW.
  const xcb_void_cookie_t sent = xcb_send_event_checked(c.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                        reinterpret_cast<const char*>(&message));
  // True means the server accepted the send, not that the window has closed.
  return Owned(xcb_request_check(c.get(), sent)) == nullptr;
}

// Keeps the xcb connection and the grab window out of the header.
struct GrabHolder::Connection {
  XConnection c;
  xcb_window_t window = 0;
};

GrabHolder::GrabHolder(const std::string& display) : m_connection(std::make_unique<Connection>()) {
  xcb_window_t root = 0;
  m_connection->c = ConnectX(display, root);
  if (root == 0) return;
  xcb_connection_t* c = m_connection->c.get();
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t override_redirect = 1;
  // Override-redirect keeps a window manager from intercepting the map, so the 10 by 10 window is
  // viewable when the grabs arrive; a grab on a window that is not viewable is refused.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                    &override_redirect);
  xcb_map_window(c, window);
  m_connection->window = window;
  const auto keyboard = Owned(xcb_grab_keyboard_reply(
      c,
      xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr));
  const auto pointer = Owned(xcb_grab_pointer_reply(
      c,
      xcb_grab_pointer(c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
      nullptr));
  // Held is true only when both grabs succeeded. If just one did, that grab stays in place until
  // Release.
  m_held = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS && pointer &&
           pointer->status == XCB_GRAB_STATUS_SUCCESS;
}

GrabHolder::~GrabHolder() { Release(); }

void GrabHolder::Release() {
  // A reset connection marks an earlier Release, so a second call, including the destructor's
  // after an explicit Release, does nothing.
  if (!m_connection->c) return;
  xcb_connection_t* c = m_connection->c.get();
  xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  if (m_connection->window != 0) xcb_destroy_window(c, m_connection->window);
  // A round trip: the input is free once this returns.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  m_connection->c.reset();
  m_held = false;
}

}  // namespace quarlo::e2e
