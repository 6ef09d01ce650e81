/*
 * Backs a bitmap with a memfd mapped into this process and handed to the compositor as a single
 * XRGB8888 wl_buffer; the mapping and the buffer live as long as the ShmPixels does.
 */
#include "platform/wayland/ShmPixels.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <limits>

namespace quarlo {

std::shared_ptr<ShmPixels> ShmPixels::Create(wl_shm* shm, std::int32_t width, std::int32_t height) {
  if (shm == nullptr || width <= 0 || height <= 0) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t bytes = count * sizeof(Pixel);
  // wl_shm pools take an int32 size, so larger bitmaps are refused: 32768 x 32768 pixels of 4
  // bytes is 2^32 bytes, past 2^31 - 1.
  if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return nullptr;
  const int fd = memfd_create("quarlo-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  // Our pixels are 0xFFRRGGBB words: XRGB8888 in memory on this little-endian machine.
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory after the pool and the fd are gone; our mapping keeps it on
  // this side.
  wl_shm_pool_destroy(pool);
  close(fd);
  std::shared_ptr<ShmPixels> pixels(new ShmPixels());
  pixels->m_pixels = static_cast<Pixel*>(memory);
  pixels->m_count = count;
  pixels->m_width = width;
  pixels->m_height = height;
  pixels->m_buffer = buffer;
  return pixels;
}

ShmPixels::~ShmPixels() {
  if (m_buffer != nullptr) wl_buffer_destroy(m_buffer);
  // Unmaps the same byte count that Create mapped.
  if (m_pixels != nullptr) munmap(m_pixels, m_count * sizeof(Pixel));
}

}  // namespace quarlo
