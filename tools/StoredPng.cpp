/*
 * Builds a whole PNG in memory with no compression library. Each pixel row is given filter byte 0.
 * The rows are wrapped in a zlib stream of stored deflate blocks, and that stream is placed after
 * IHDR in an IDAT chunk, followed by IEND. Each chunk has a length prefix and a CRC.
 */
#include "StoredPng.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarlo {
namespace {

// A stored block holds at most this many bytes.
constexpr std::size_t kStoredBlock = 65535;

std::uint32_t Crc32(std::string_view bytes) {
  // The table is built once, on the first call. C++ makes that static initialisation thread-safe.
  static const auto kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  // CRC-32 starts from all ones and inverts the final value.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc = kTable[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFFu] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::string_view bytes) {
  constexpr std::uint32_t kMod = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char byte : bytes) {
    // Taking the remainder after every byte keeps a and b below the modulus, so the sums never
    // overflow 32 bits.
    a = (a + static_cast<std::uint8_t>(byte)) % kMod;
    b = (b + a) % kMod;
  }
  // b fills the high 16 bits and a the low 16, and the result is written big-endian.
  return b << 16 | a;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) out += static_cast<char>((value >> shift) & 0xFFu);
}

void PutChunk(std::string& out, std::string_view type, std::string_view data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typed = out.size();
  out += type;
  out += data;
  // The CRC covers the type and the data but not the length, so it starts at the typed offset.
  PutBigEndian(out, Crc32(std::string_view(out).substr(typed)));
}

}  // namespace

std::string EncodeStoredPng(const TBitmap& bitmap) {
  // Each row: filter type 0, then red, green, blue.
  std::string raw;
  raw.reserve(static_cast<std::size_t>(bitmap.Height()) *
              (1 + static_cast<std::size_t>(bitmap.Width()) * 3));
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    raw += '\0';
    const Pixel* pixels = bitmap.Scanline(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      raw += static_cast<char>((pixels[x] >> 16) & 0xFFu);
      raw += static_cast<char>((pixels[x] >> 8) & 0xFFu);
      raw += static_cast<char>(pixels[x] & 0xFFu);
    }
  }

  // zlib stream: header (deflate, 32K window, no dictionary), stored blocks, Adler-32.
  std::string zlib = "\x78\x01";
  std::size_t offset = 0;
  // A do-while loop makes a zero-row bitmap still emit one empty final block.
  do {
    const std::size_t length = std::min(kStoredBlock, raw.size() - offset);
    // For example, 150000 raw bytes give blocks of 65535, 65535 and 18930, and only the third is
    // marked last.
    const bool last = offset + length == raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    // LEN and then its complement NLEN are each written low byte first. For a length of 18930
    // (0x49F2) that is F2 49 and then 0D B6.
    for (const std::size_t half : {length, ~length & 0xFFFFu}) {
      zlib += static_cast<char>(half & 0xFFu);
      zlib += static_cast<char>((half >> 8) & 0xFFu);
    }
    zlib.append(raw, offset, length);
    offset += length;
  } while (offset < raw.size());
  PutBigEndian(zlib, Adler32(raw));

  std::string header;
  // IHDR stores the width and height big-endian, ahead of the five bytes below.
  PutBigEndian(header, static_cast<std::uint32_t>(bitmap.Width()));
  PutBigEndian(header, static_cast<std::uint32_t>(bitmap.Height()));
  header += std::string_view("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace quarlo
