/*
 * Asks the X server, over a fresh connection, whether the pointer's current picture is fully
 * transparent. RoundTrip hand-builds XFIXES requests with core xcb and returns the raw reply, or
 * null on any error. CursorIsBlank first sends QueryVersion, then GetCursorImage. It then checks
 * the reply's alpha bytes.
 */
#include "CursorImage.h"

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quarlo::e2e {
namespace {

// xcb_get_extension_data looks the extension up by this name and supplies the major opcode that
// xcb writes into each request.
xcb_extension_t g_xfixes = {"XFIXES", 0};

constexpr std::uint8_t kQueryVersion = 0;
constexpr std::uint8_t kGetCursorImage = 4;

struct QueryVersionRequest {
  std::uint8_t major_opcode;
  std::uint8_t minor_opcode;
  std::uint16_t length;
  std::uint32_t client_major;
  std::uint32_t client_minor;
};

struct GetCursorImageRequest {
  std::uint8_t major_opcode;
  std::uint8_t minor_opcode;
  std::uint16_t length;
};

// The fixed part of the GetCursorImage reply; width x height ARGB words follow it.
struct CursorImageReply {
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
static_assert(sizeof(CursorImageReply) == 32);

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Reply = std::unique_ptr<void, FreeDeleter>;

template <typename Request>
Reply RoundTrip(xcb_connection_t* connection, std::uint8_t opcode, Request request) {
  // One request part, not void: xcb waits for a reply.
  const xcb_protocol_request_t protocol = {1, &g_xfixes, opcode, 0};
  iovec parts[4] = {};
  // xcb_send_request may use the two entries before the vector it gets, so the request goes in the
  // third slot.
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof(request);
  const unsigned sequence = xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
  xcb_generic_error_t* error = nullptr;
  // An X error leaves the reply null; the error is freed so callers only see a missing reply.
  Reply reply(xcb_wait_for_reply(connection, sequence, &error));
  std::free(error);
  return reply;
}

}  // namespace

std::optional<bool> CursorIsBlank(const std::string& display) {
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
  if (xcb_connection_has_error(connection.get()) != 0) return std::nullopt;
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection.get(), &g_xfixes);
  if (extension == nullptr || extension->present == 0) return std::nullopt;
  // The server answers XFIXES requests only after the client has said which version it speaks.
  if (!RoundTrip(connection.get(), kQueryVersion, QueryVersionRequest{0, 0, 0, 4, 0})) {
    return std::nullopt;
  }
  const Reply reply = RoundTrip(connection.get(), kGetCursorImage, GetCursorImageRequest{});
  if (!reply) return std::nullopt;
  CursorImageReply header;
  std::memcpy(&header, reply.get(), sizeof(header));
  const std::size_t count = std::size_t{header.width} * header.height;
  // length counts 4-byte words after the 32-byte header; a 24x24 cursor needs at least 576, else
  // pixels would be read past the reply.
  if (std::size_t{header.length} * 4 < count * 4) return std::nullopt;
  const auto* pixels = static_cast<const unsigned char*>(reply.get()) + sizeof(header);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t argb = 0;
    std::memcpy(&argb, pixels + i * 4, 4);
    // The top byte is alpha: any nonzero alpha means a visible pixel. A 0x0 cursor counts as
    // blank.
    if ((argb >> 24U) != 0) return false;
  }
  return true;
}

}  // namespace quarlo::e2e
