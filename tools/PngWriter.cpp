/*
 * Encodes a TBitmap as an 8-bit RGB PNG through libpng, one row at a time, into a file that the
 * unique_ptr closes on every return. libpng reports errors by a longjmp to the setjmp point, which
 * frees both libpng structs and returns a generic failure.
 */
#include "PngWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace quarlo {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string WritePng(const TBitmap& bitmap, const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  // This single buffer holds 3 bytes per pixel and is refilled for each row.
  std::vector<png_byte> row(static_cast<std::size_t>(bitmap.Width()) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + path;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()),
               static_cast<png_uint_32>(bitmap.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    const Pixel* pixels = bitmap.Scanline(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const Pixel p = pixels[x];
      const auto i = static_cast<std::size_t>(x) * 3;
      // Pixel keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. For example,
      // 0x00FF8000 becomes FF 80 00. Each cast keeps the low 8 bits.
      row[i] = static_cast<png_byte>(p >> 16);
      row[i + 1] = static_cast<png_byte>(p >> 8);
      row[i + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The flush shows whether buffered bytes reached the system. A failure of the fclose in the
  // deleter is not seen.
  if (std::fflush(file.get()) != 0) return "cannot write " + path + ": " + std::strerror(errno);
  return {};
}

}  // namespace quarlo
