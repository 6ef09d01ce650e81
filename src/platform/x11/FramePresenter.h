// Frame pixels straight into an X window, with no toolkit in between: through one MIT-SHM segment
// when the server can read our memory, else in plain put-image requests (a remote display).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/ZPixmap.h"
#include "raster/Canvas.h"

struct xcb_connection_t;

namespace quarlo {

// What the server says about a window's pixels; nullopt when there is no such window.
[[nodiscard]] std::optional<WindowFormat> QueryWindowFormat(xcb_connection_t* connection,
                                                            std::uint32_t window);

enum class PresenterStatus { Ready, Unsupported, Gone };

class FramePresenter {
 public:
  // Draws into window over connection, which must outlive the presenter. over_children also
  // paints over the window's child windows (a foreign window that a toolkit covers with a child).
  FramePresenter(xcb_connection_t* connection, std::uint32_t window, bool over_children);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  [[nodiscard]] PresenterStatus Status() const { return m_status; }
  // Why the window's pixels do not suit us, when Status() is Unsupported.
  [[nodiscard]] const std::string& Unsupported() const { return m_unsupported; }
  // Whether puts go through shared memory (known after the first put).
  [[nodiscard]] bool SharedMemory() const { return m_segment_id != 0 || m_frame_segment_id != 0; }

  // Memory for a width x height frame bitmap that the server reads straight from: a put from a
  // bitmap living in it copies nothing. Null where shared memory or our pixel order is not to
  // be had. One at a time; it stays valid after the presenter is gone.
  [[nodiscard]] std::shared_ptr<PixelMemory> FrameMemory(std::int32_t width, std::int32_t height);

  // Puts source_rect of source (clipped to the bitmap) into the window with its top-left corner
  // at (x, y). Queues the requests without flushing; errors arrive among the connection's events.
  void Put(const TBitmap& source, const TRect& source_rect, std::int32_t x, std::int32_t y);
  // Sends what is queued.
  void Flush();
  // Waits, if need be, until the server has read what was put from FrameMemory, so that the
  // bitmap can be drawn again; by the next frame it nearly always has.
  void Settle();

 private:
  // Room for bytes more in the segment, waiting for the server to finish reading what it holds
  // when it is full; false when there is no segment to be had.
  bool MakeRoom(std::size_t bytes);
  void AttachSegment(std::size_t bytes);
  void DetachSegment();
  void PutPlain(const TBitmap& source, const TRect& rect, std::int32_t x, std::int32_t y);

  xcb_connection_t* m_connection;
  std::uint32_t m_window;
  PresenterStatus m_status = PresenterStatus::Gone;
  std::string m_unsupported;
  std::uint32_t m_gc = 0;
  std::uint8_t m_depth = 0;
  bool m_msb_first = false;
  std::size_t m_max_request_bytes = 0;
  bool m_shm_possible = false;  // the extension is there and no attach has failed
  std::uint32_t m_segment_id = 0;
  std::uint8_t* m_segment = nullptr;
  std::size_t m_segment_bytes = 0;
  std::size_t m_segment_used = 0;
  std::vector<std::uint8_t> m_buffer;  // for plain requests
  std::shared_ptr<PixelMemory> m_frame;
  std::uint32_t m_frame_segment_id = 0;
  bool m_frame_put = false;                  // since the last flush
  std::optional<unsigned int> m_frame_read;  // a request answered once the puts are read
};

}  // namespace quarlo
