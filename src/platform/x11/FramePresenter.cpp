/*
 * Puts rectangles of bitmap pixels into an X window through a graphics context, by one of three
 * paths. A bitmap whose memory came from FrameMemory already lies in a segment the server has
 * mapped, and Put sends only a shared-memory put for it; other bitmaps are packed into a reused
 * segment, filled front to back and rewound once a round trip shows the server has read it; where
 * the server cannot take a descriptor, or a segment cannot be made, pixels go in plain PutImage
 * requests cut to the server's request limit. Flush follows frame puts with a GetInputFocus
 * request, and Settle waits for its reply, which shows the server has finished reading the frame.
 * The constructor sets Ready only once the window's format is accepted and the graphics context is
 * made.
 */
#include "platform/x11/FramePresenter.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include "platform/x11/XcbOwned.h"

namespace quarlo {
namespace {

// A segment holds at least this much, so that a few cubes' squares fill it only every few frames.
constexpr std::size_t kMinSegmentBytes = std::size_t{1} << 20;

// Searches every screen, depth and visual of the connection setup; null when no visual has the id.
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

// The bits per pixel for a depth come from the setup's pixmap formats; 0 when no format lists that
// depth.
std::uint8_t BitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0;
       xcb_format_next(&format)) {
    if (format.data->depth == depth) return format.data->bits_per_pixel;
  }
  return 0;
}

// Memory passed to the server as a file descriptor (MIT-SHM 1.2): only a server on this machine
// can take it, so a remote display falls back to plain requests by itself.
bool ServerTakesDescriptors(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
  // No extension data, or present equal to 0, means the server has no MIT-SHM at all.
  if (extension == nullptr || extension->present == 0) return false;
  // One round trip; version 1.1 gives false, 1.2 or any later version true.
  const XcbOwned<xcb_shm_query_version_reply_t> version(
      xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
  return version && (version->major_version > 1 ||
                     (version->major_version == 1 && version->minor_version >= 2));
}

// Memory of our own that the server maps too, read-only, as one segment.
struct SharedMapping {
  void* memory = nullptr;
  std::size_t bytes = 0;
  std::uint32_t segment = 0;
};

// Passes the memory as a file descriptor: xcb sends it and closes it, the server maps it itself.
std::optional<SharedMapping> MapShared(xcb_connection_t* c, std::size_t bytes, const char* name) {
  // memfd_create gives memory with a descriptor to pass; MFD_CLOEXEC keeps the descriptor out of
  // programs this process starts.
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return std::nullopt;
  void* memory = MAP_FAILED;
  // The file is sized before it is mapped; MAP_SHARED makes our writes the bytes the server maps.
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  // Here the descriptor is still ours and is closed; once passed to xcb_shm_attach_fd, xcb closes
  // it.
  if (memory == MAP_FAILED) {
    close(fd);
    return std::nullopt;
  }
  // The segment id comes from the connection's own id range, like a window or GC id.
  const std::uint32_t segment = xcb_generate_id(c);
  // The final 1 attaches the segment read-only for the server; waiting on the check costs a round
  // trip but reports a refused attach now.
  const XcbOwned<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 1)));
  if (error || xcb_connection_has_error(c) != 0) {
    munmap(memory, bytes);
    return std::nullopt;
  }
  return SharedMapping{memory, bytes, segment};
}

// A frame bitmap's pixels in shared memory; the mapping lives as long as the bitmap uses it.
class SharedFrame : public PixelMemory {
 public:
  explicit SharedFrame(const SharedMapping& mapping) : m_mapping(mapping) {}
  // Only our own view is unmapped; detaching the server's segment is the presenter's job.
  ~SharedFrame() override { munmap(m_mapping.memory, m_mapping.bytes); }
  SharedFrame(const SharedFrame&) = delete;
  SharedFrame& operator=(const SharedFrame&) = delete;
  Pixel* Pixels() override { return static_cast<Pixel*>(m_mapping.memory); }
  // The size is counted in pixels, not bytes.
  [[nodiscard]] std::size_t Size() const override { return m_mapping.bytes / sizeof(Pixel); }

 private:
  SharedMapping m_mapping;
};

}  // namespace

std::optional<WindowFormat> QueryWindowFormat(xcb_connection_t* c, std::uint32_t window) {
  // Both requests are sent before either reply is awaited, so the two cost one round trip.
  const auto attributes_cookie = xcb_get_window_attributes(c, window);
  const auto geometry_cookie = xcb_get_geometry(c, window);
  const XcbOwned<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, attributes_cookie, nullptr));
  const XcbOwned<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c, geometry_cookie, nullptr));
  if (!attributes || !geometry) return std::nullopt;

  const xcb_setup_t* setup = xcb_get_setup(c);
  WindowFormat format;
  // An InputOnly window has no pixels, so its depth and bits per pixel are left as the format's
  // defaults.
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
  // The byte order is the server's, and holds for every image it takes.
  format.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  return format;
}

FramePresenter::FramePresenter(xcb_connection_t* connection, std::uint32_t window,
                               bool over_children)
    : m_connection(connection), m_window(window) {
  xcb_connection_t* c = m_connection;
  if (c == nullptr || xcb_connection_has_error(c) != 0) return;
  const std::optional<WindowFormat> format = QueryWindowFormat(c, window);
  if (!format) return;
  m_unsupported = UnsupportedFormat(*format);
  if (!m_unsupported.empty()) {
    m_status = PresenterStatus::Unsupported;
    return;
  }
  const std::uint32_t gc = xcb_generate_id(c);
  // Values follow the order of the mask bits, subwindow mode first; 0 for graphics exposures keeps
  // the server from sending GraphicsExpose and NoExpose events for this context.
  const std::uint32_t values[] = {
      over_children ? XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS : XCB_SUBWINDOW_MODE_CLIP_BY_CHILDREN,
      0};
  const XcbOwned<xcb_generic_error_t> gc_error(xcb_request_check(
      c, xcb_create_gc_checked(c, gc, window, XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES,
                               values)));
  // On failure the status is left as it was, not Ready, so Put does nothing.
  if (gc_error) return;
  m_gc = gc;
  m_depth = format->depth;
  m_msb_first = format->msb_first;
  // The maximum request length is counted in 4-byte units: 65535 units make 262140 bytes.
  m_max_request_bytes = std::size_t{xcb_get_maximum_request_length(c)} * 4;
  m_shm_possible = ServerTakesDescriptors(c);
  m_status = PresenterStatus::Ready;
}

FramePresenter::~FramePresenter() {
  // A broken connection takes no requests, so only our own mapping of the segment is released.
  if (m_connection == nullptr || xcb_connection_has_error(m_connection) != 0) {
    if (m_segment != nullptr) munmap(m_segment, m_segment_bytes);
    return;
  }
  DetachSegment();
  // The server's mapping is its own: it keeps reading what is queued, and the bitmap keeps ours.
  if (m_frame_segment_id != 0) xcb_shm_detach(m_connection, m_frame_segment_id);
  // A marker whose reply will never be read is discarded so that xcb does not keep it waiting.
  if (m_frame_read) xcb_discard_reply(m_connection, *m_frame_read);
  if (m_gc != 0) xcb_free_gc(m_connection, m_gc);
  xcb_flush(m_connection);
}

std::shared_ptr<PixelMemory> FramePresenter::FrameMemory(std::int32_t width, std::int32_t height) {
  // One frame per presenter; a server wanting the most significant byte first gets none, since
  // frame pixels are sent as they lie in memory rather than through PackPixels.
  if (m_status != PresenterStatus::Ready || !m_shm_possible || m_msb_first || m_frame) {
    return nullptr;
  }
  // Both sides stay within 0x7FFF, the range of the 16-bit fields the puts carry them in.
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
  const std::size_t bytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(Pixel);
  const std::optional<SharedMapping> mapping = MapShared(m_connection, bytes, "quarlo-bitmap");
  if (!mapping) return nullptr;
  m_frame = std::make_shared<SharedFrame>(*mapping);
  m_frame_segment_id = mapping->segment;
  return m_frame;
}

void FramePresenter::Settle() {
  if (!m_frame_read) return;
  // A cookie is rebuilt from the saved sequence number; its reply comes only after the server has
  // handled, and so read, every frame put sent before the marker.
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus_cookie_t{*m_frame_read},
                                      nullptr));
  m_frame_read.reset();
}

void FramePresenter::Put(const TBitmap& source, const TRect& source_rect, std::int32_t x,
                         std::int32_t y) {
  if (m_status != PresenterStatus::Ready) return;
  // The rectangle is clipped to the bitmap, and the destination moves by what was cut off:
  // source_rect.Left -10 with x 100 gives rect.Left 0 and dest_x 110.
  const TRect rect = source_rect.Intersected({0, 0, source.Width(), source.Height()});
  if (rect.IsEmpty()) return;
  const std::int32_t dest_x = x + rect.Left - source_rect.Left;
  const std::int32_t dest_y = y + rect.Top - source_rect.Top;
  // The server reads the frame straight from its segment, offset by rect's corner within the whole
  // bitmap; nothing is copied, and m_frame_put makes the next Flush send a marker.
  if (m_frame && source.Memory() == m_frame.get()) {
    xcb_shm_put_image(m_connection, m_window, m_gc, static_cast<std::uint16_t>(source.Width()),
                      static_cast<std::uint16_t>(source.Height()),
                      static_cast<std::uint16_t>(rect.Left), static_cast<std::uint16_t>(rect.Top),
                      static_cast<std::uint16_t>(rect.Width()),
                      static_cast<std::uint16_t>(rect.Height()), static_cast<std::int16_t>(dest_x),
                      static_cast<std::int16_t>(dest_y), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      m_frame_segment_id, 0);
    m_frame_put = true;
    return;
  }
  const auto width = static_cast<std::size_t>(rect.Width());
  const std::size_t row_bytes = width * sizeof(Pixel);
  const std::size_t bytes = row_bytes * static_cast<std::size_t>(rect.Height());
  if (!MakeRoom(bytes)) {
    PutPlain(source, rect, dest_x, dest_y);
    return;
  }
  // Rows are packed one after another at the segment's current fill point.
  std::uint8_t* out = m_segment + m_segment_used;
  for (std::int32_t row = rect.Top; row < rect.Bottom; ++row, out += row_bytes) {
    PackPixels(source.Scanline(row) + rect.Left, width, m_msb_first, out);
  }
  const auto w = static_cast<std::uint16_t>(rect.Width());
  const auto h = static_cast<std::uint16_t>(rect.Height());
  // The image is exactly rect's size at offset m_segment_used; then the fill point moves on by the
  // byte count rounded up to 64, so 100 bytes take 128.
  xcb_shm_put_image(m_connection, m_window, m_gc, w, h, 0, 0, w, h,
                    static_cast<std::int16_t>(dest_x), static_cast<std::int16_t>(dest_y), m_depth,
                    XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment_id,
                    static_cast<std::uint32_t>(m_segment_used));
  // Whole cache lines per put.
  m_segment_used += (bytes + 63) & ~std::size_t{63};
}

void FramePresenter::Flush() {
  if (m_connection == nullptr) return;
  if (m_frame_put) {
    // Answered once the server has handled, and so read, every put before it.
    Settle();
    // Only the sequence number is kept for Settle; settling first keeps at most one marker
    // outstanding.
    m_frame_read = xcb_get_input_focus(m_connection).sequence;
    m_frame_put = false;
  }
  xcb_flush(m_connection);
}

bool FramePresenter::MakeRoom(std::size_t bytes) {
  // Segment offsets and sizes travel as 32-bit values, so a larger image cannot use one, and takes
  // the plain path.
  if (!m_shm_possible || bytes > std::size_t{0xFFFFFFFF}) return false;
  if (m_segment_id != 0 && m_segment_used + bytes <= m_segment_bytes) return true;
  // A segment of 1 MiB with 900 KiB used and 200 KiB wanted is reused from the start after one
  // round trip; 2 MiB wanted replaces it with a 2 MiB segment.
  if (m_segment_id != 0) {
    // The server reads the segment while it handles each put: once it has answered a later
    // request, it has read all of them, and the segment can be written from the start again.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    m_segment_used = 0;
    if (bytes <= m_segment_bytes) return true;
    DetachSegment();
  }
  // A new segment holds at least kMinSegmentBytes.
  AttachSegment(std::max(bytes, kMinSegmentBytes));
  // A failed attach has cleared m_shm_possible, so every later put goes the plain way without
  // trying again.
  return m_segment_id != 0;
}

void FramePresenter::AttachSegment(std::size_t bytes) {
  const std::optional<SharedMapping> mapping = MapShared(m_connection, bytes, "quarlo-frame");
  if (!mapping) {
    m_shm_possible = false;
    return;
  }
  m_segment_id = mapping->segment;
  m_segment = static_cast<std::uint8_t*>(mapping->memory);
  m_segment_bytes = bytes;
  m_segment_used = 0;
}

void FramePresenter::DetachSegment() {
  if (m_segment_id == 0) return;
  // The server's mapping is its own: it keeps reading what is queued after ours is gone.
  xcb_shm_detach(m_connection, m_segment_id);
  munmap(m_segment, m_segment_bytes);
  m_segment_id = 0;
  m_segment = nullptr;
  m_segment_bytes = 0;
  m_segment_used = 0;
}

void FramePresenter::PutPlain(const TBitmap& source, const TRect& rect, std::int32_t x,
                              std::int32_t y) {
  const std::int32_t dx = x - rect.Left;
  const std::int32_t dy = y - rect.Top;
  // dx and dy carry the rectangle's offset to the window over to every piece; m_buffer is reused
  // between pieces and calls.
  for (const TRect& piece : PutImagePieces(rect, sizeof(Pixel), m_max_request_bytes)) {
    const auto width = static_cast<std::size_t>(piece.Width());
    const std::size_t row_bytes = width * sizeof(Pixel);
    m_buffer.resize(row_bytes * static_cast<std::size_t>(piece.Height()));
    std::uint8_t* out = m_buffer.data();
    for (std::int32_t row = piece.Top; row < piece.Bottom; ++row, out += row_bytes) {
      PackPixels(source.Scanline(row) + piece.Left, width, m_msb_first, out);
    }
    // Each piece goes in one request of its own, with no left padding and exactly the buffer's
    // length of data.
    xcb_put_image(
        m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc,
        static_cast<std::uint16_t>(piece.Width()), static_cast<std::uint16_t>(piece.Height()),
        static_cast<std::int16_t>(piece.Left + dx), static_cast<std::int16_t>(piece.Top + dy), 0,
        m_depth, static_cast<std::uint32_t>(m_buffer.size()), m_buffer.data());
  }
}

}  // namespace quarlo
