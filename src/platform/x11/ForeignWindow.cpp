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
  Owned<Reply> reply(reply_of(c, cookie, &error));
  std::free(error);
  return reply;
}

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t visual) {
  for (auto screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen)) {
    for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem > 0;
         xcb_depth_next(&depth)) {
      for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem > 0;
           xcb_visualtype_next(&type)) {
        if (type.data->visual_id == visual) return type.data;
      }
    }
  }
  return nullptr;
}

std::uint8_t BitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0;
       xcb_format_next(&format)) {
    if (format.data->depth == depth) return format.data->bits_per_pixel;
  }
  return 0;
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
    const auto type = event->response_type & 0x7F;
    if (type == 0) {
      m_gone = true;  // every request of ours concerns the window
    } else if (type == XCB_DESTROY_NOTIFY) {
      const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get());
      if (destroyed->window == m_window) m_gone = true;
    } else if (type == XCB_CONFIGURE_NOTIFY) {
      const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
      if (configured->window == m_window) m_configured = true;
    } else if (type == XCB_EXPOSE) {
      m_exposed = true;
    }
  }
}

bool ForeignWindow::TakeConfigured() { return std::exchange(m_configured, false); }

bool ForeignWindow::TakeExposed() { return std::exchange(m_exposed, false); }

void ForeignWindow::WaitForEvents(std::chrono::milliseconds timeout) {
  ProcessEvents();
  if (m_gone || !Connected()) return;
  xcb_flush(m_connection.get());
  pollfd fd{xcb_get_file_descriptor(m_connection.get()), POLLIN, 0};
  (void)poll(&fd, 1, static_cast<int>(timeout.count()));
  ProcessEvents();
}

WindowCanvas::WindowCanvas(ForeignWindow& window) : m_window(window) {
  if (window.m_gone || !window.Connected()) return;
  xcb_connection_t* c = window.m_connection.get();
  const xcb_window_t id = window.m_window;
  const auto attributes_cookie = xcb_get_window_attributes(c, id);
  const auto geometry_cookie = xcb_get_geometry(c, id);
  const auto attributes = Ask(c, attributes_cookie, xcb_get_window_attributes_reply);
  const auto geometry = Ask(c, geometry_cookie, xcb_get_geometry_reply);
  if (!attributes || !geometry) {
    window.m_gone = true;
    return;
  }

  const xcb_setup_t* setup = xcb_get_setup(c);
  WindowFormat format;
  if (attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY) {
    format.depth = geometry->depth;
    format.bits_per_pixel = BitsPerPixel(setup, geometry->depth);
  }
  if (const xcb_visualtype_t* visual = FindVisual(setup, attributes->visual)) {
    format.visual_class = visual->_class;
    format.red_mask = visual->red_mask;
    format.green_mask = visual->green_mask;
    format.blue_mask = visual->blue_mask;
  }
  format.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  m_unsupported = UnsupportedFormat(format);
  if (!m_unsupported.empty()) {
    m_status = CanvasStatus::Unsupported;
    return;
  }

  m_gc = xcb_generate_id(c);
  // Over the window's children too: the preview fills the whole window, as its rectangle says
  // (toolkits often cover a top-level window with a child of their own).
  const std::uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS, 0};
  const Owned<xcb_generic_error_t> gc_error(xcb_request_check(
      c, xcb_create_gc_checked(c, m_gc, id, XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES,
                               values)));
  if (gc_error) {
    m_gc = 0;
    window.m_gone = true;
    return;
  }
  m_depth = format.depth;
  m_msb_first = format.msb_first;
  m_max_request_bytes = std::size_t{xcb_get_maximum_request_length(c)} * 4;
  m_status = CanvasStatus::Ready;
}

WindowCanvas::~WindowCanvas() {
  if (m_gc != 0 && m_window.Connected()) {
    xcb_free_gc(m_window.m_connection.get(), m_gc);
    xcb_flush(m_window.m_connection.get());
  }
}

bool WindowCanvas::CopyRect(const TRect& dest, const TBitmap& source, const TRect& source_rect) {
  if (m_status != CanvasStatus::Ready || m_window.m_gone || !m_window.Connected()) return false;
  xcb_connection_t* c = m_window.m_connection.get();
  const std::int32_t dx = dest.Left - source_rect.Left;
  const std::int32_t dy = dest.Top - source_rect.Top;
  const TRect from = source_rect.Intersected({0, 0, source.Width(), source.Height()});
  for (const TRect& piece : PutImagePieces(from, sizeof(Pixel), m_max_request_bytes)) {
    const auto width = static_cast<std::size_t>(piece.Width());
    const std::size_t row_bytes = width * sizeof(Pixel);
    m_buffer.resize(row_bytes * static_cast<std::size_t>(piece.Height()));
    std::uint8_t* out = m_buffer.data();
    for (std::int32_t y = piece.Top; y < piece.Bottom; ++y, out += row_bytes) {
      PackPixels(source.Scanline(y) + piece.Left, width, m_msb_first, out);
    }
    // Unchecked: an error (the window went away) arrives among the events.
    xcb_put_image(
        c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window.m_window, m_gc,
        static_cast<std::uint16_t>(piece.Width()), static_cast<std::uint16_t>(piece.Height()),
        static_cast<std::int16_t>(piece.Left + dx), static_cast<std::int16_t>(piece.Top + dy), 0,
        m_depth, static_cast<std::uint32_t>(m_buffer.size()), m_buffer.data());
  }
  xcb_flush(c);
  return m_window.Connected();
}

}  // namespace quarlo
