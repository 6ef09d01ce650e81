// WritePng for builds without libpng.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "PngWriter.h"
#include "StoredPng.h"

namespace quarlo {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// The whole file is encoded in memory before the path is opened. A short fwrite or a failed flush
// returns the errno text as the reason.
std::string WritePng(const TBitmap& bitmap, const std::string& path) {
  const std::string bytes = EncodeStoredPng(bitmap);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      std::fflush(file.get()) != 0) {
    return "cannot write " + path + ": " + std::strerror(errno);
  }
  return {};
}

}  // namespace quarlo
