/*
 * Watches another client's window over a private xcb connection and draws into it. ForeignWindow
 * keeps the connection, the window id and three flags: m_gone is set by a failed query, an X error
 * or the window's destroy notify, and from then on every query answers Gone; m_configured and
 * m_exposed are set by ProcessEvents and cleared by the Take calls. WindowCanvas reaches the
 * connection and window as a friend, builds a FramePresenter on them and checks the same gone flag
 * before each copy, so the ForeignWindow must outlive its canvas.
 */
#include "platform/x11/ForeignWindow.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

#include "platform/x11/XcbOwned.h"
#include "platform/x11/ZPixmap.h"

namespace quarlo {
namespace {

template <typename T>
using Owned = XcbOwned<T>;

// The reply, or nullptr when the request failed; the error itself is dropped, since the caller
// only needs to know that the window is not there.
template <typename Reply, typename Cookie>
Owned<Reply> Ask(xcb_connection_t* c, Cookie cookie,
                 Reply* (*reply_of)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
  xcb_generic_error_t* error = nullptr;
  // xcb allocates the error with malloc and leaves freeing it to the caller; free of a null
  // pointer does nothing.
  Owned<Reply> reply(reply_of(c, cookie, &error));
  std::free(error);
  return reply;
}

}  // namespace

void ForeignWindow::Disconnect::operator()(xcb_connection_t* connection) const {
  xcb_disconnect(connection);
}

ForeignWindow::ForeignWindow(std::uint32_t window)
    : m_connection(xcb_connect(nullptr, nullptr)), m_window(window) {
  if (!Connected()) return;
  xcb_connection_t* c = m_connection.get();
  const std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                             XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;
  // A checked request waited on at once costs one round trip, so a window id that names no window
  // shows up here and marks the window gone.
  const Owned<xcb_generic_error_t> error(xcb_request_check(
      c, xcb_change_window_attributes_checked(c, m_window, XCB_CW_EVENT_MASK, &mask)));
  if (error) m_gone = true;
}

ForeignWindow::~ForeignWindow() = default;

bool ForeignWindow::Connected() const {
  return m_connection && xcb_connection_has_error(m_connection.get()) == 0;
}

WindowState ForeignWindow::State() {
  if (m_gone || !Connected()) return WindowState::Gone;
  xcb_connection_t* c = m_connection.get();
  const auto attributes =
      Ask(c, xcb_get_window_attributes(c, m_window), xcb_get_window_attributes_reply);
  // A failed query means the id names no window any more, or the connection broke; the flag spares
  // every later call the round trip.
  if (!attributes) {
    m_gone = true;
    return WindowState::Gone;
  }
  // Viewable already means that every ancestor is mapped too.
  return attributes->map_state == XCB_MAP_STATE_VIEWABLE ? WindowState::Viewable
                                                         : WindowState::NotViewable;
}

std::optional<TRect> ForeignWindow::GetWindowRect() {
  if (m_gone || !Connected()) return std::nullopt;
  xcb_connection_t* c = m_connection.get();
  const auto geometry = Ask(c, xcb_get_geometry(c, m_window), xcb_get_geometry_reply);
  if (!geometry) {
    m_gone = true;
    return std::nullopt;
  }
  // The geometry's x and y are relative to the parent, so the inside's corner is translated to
  // root coordinates: corner (100, 50) and size 640 by 480 give {100, 50, 740, 530}.
  const auto origin = Ask(c, xcb_translate_coordinates(c, m_window, geometry->root, 0, 0),
                          xcb_translate_coordinates_reply);
  if (!origin) {
    m_gone = true;
    return std::nullopt;
  }
  return TRect{origin->dst_x, origin->dst_y, origin->dst_x + geometry->width,
               origin->dst_y + geometry->height};
}

void ForeignWindow::ProcessEvents() {
  if (!Connected()) return;
  while (const Owned<xcb_generic_event_t> event{xcb_poll_for_event(m_connection.get())}) {
    // The top bit of response_type marks an event sent by another client; masking it handles such
    // events like the server's own, and type 0 is an error.
    const auto type = event->response_type & 0x7F;
    if (type == 0) {
      m_gone = true;  // every request of ours concerns the window
    } else if (type == XCB_DESTROY_NOTIFY) {
      const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get());
      if (destroyed->window == m_window) m_gone = true;
    } else if (type == XCB_CONFIGURE_NOTIFY) {
      const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
      // A configure notify about any other window is ignored.
      if (configured->window == m_window) m_configured = true;
    } else if (type == XCB_EXPOSE) {
      m_exposed = true;
    }
  }
}

// std::exchange returns the flag and clears it, so each change is reported once.
bool ForeignWindow::TakeConfigured() { return std::exchange(m_configured, false); }

bool ForeignWindow::TakeExposed() { return std::exchange(m_exposed, false); }

void ForeignWindow::WaitForEvents(std::chrono::milliseconds timeout) {
  ProcessEvents();
  if (m_gone || !Connected()) return;
  xcb_flush(m_connection.get());
  // The flush puts every queued request on the wire before blocking; poll's result is ignored
  // because timeout, event and error all lead to the same second ProcessEvents.
  pollfd fd{xcb_get_file_descriptor(m_connection.get()), POLLIN, 0};
  (void)poll(&fd, 1, static_cast<int>(timeout.count()));
  ProcessEvents();
}

WindowCanvas::WindowCanvas(ForeignWindow& window) : m_window(window) {
  // With no presenter, Status() reports Gone and CopyRect refuses.
  if (window.m_gone || !window.Connected()) return;
  // Over the window's children too: the preview fills the whole window, as its rectangle says
  // (toolkits often cover a top-level window with a child of their own).
  m_presenter = std::make_unique<FramePresenter>(window.m_connection.get(), window.m_window, true);
  // A presenter that finds the window gone marks the ForeignWindow gone too, so its later queries
  // stop asking.
  if (m_presenter->Status() == PresenterStatus::Gone) window.m_gone = true;
}

WindowCanvas::~WindowCanvas() = default;

CanvasStatus WindowCanvas::Status() const {
  return m_presenter ? m_presenter->Status() : CanvasStatus::Gone;
}

const std::string& WindowCanvas::Unsupported() const {
  // A static empty string keeps the returned reference valid when there is no presenter.
  static const std::string kNone;
  return m_presenter ? m_presenter->Unsupported() : kNone;
}

bool WindowCanvas::CopyRect(const TRect& dest, const TBitmap& source, const TRect& source_rect) {
  if (Status() != CanvasStatus::Ready || m_window.m_gone || !m_window.Connected()) return false;
  m_presenter->Put(source, source_rect, dest.Left, dest.Top);
  xcb_flush(m_window.m_connection.get());
  // Put reports nothing itself; a flush on a broken connection leaves xcb in its error state,
  // which Connected() then shows, while X errors from the put arrive later as events.
  return m_window.Connected();
}

}  // namespace quarlo
