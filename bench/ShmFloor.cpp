// The floor under the saver's presentation cost: a bare xcb program that moves a few squares
// across a full-screen window every 35 ms, drawing them straight into one MIT-SHM segment and
// putting one rectangle per square (its place before and after the move), with no juggle and no
// toolkit. Ends after --seconds (default: never) or on SIGTERM/SIGINT.
//
//   shm_floor [--squares N] [--side PIXELS] [--seconds S] [--fence 0|1]
//
// --squares 0 only wakes every 35 ms: the cost of the timer alone. --fence 1 also asks the server
// for a reply after each frame's puts and takes it a frame later, as the saver does.
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_stop = 0;
extern "C" void OnStop(int /*signal*/) { g_stop = 1; }

struct Options {
  int squares = 6;
  int side = 112;
  double seconds = 0;
  bool fence = false;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (name == "--squares") {
      options.squares = std::atoi(value);
    } else if (name == "--side") {
      options.side = std::atoi(value);
    } else if (name == "--seconds") {
      options.seconds = std::atof(value);
    } else if (name == "--fence") {
      options.fence = std::atoi(value) != 0;
    } else {
      return false;
    }
  }
  return options.squares >= 0 && options.side > 0;
}

struct Square {
  int x;
  int y;
  int dx;
  int dy;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: shm_floor [--squares N] [--side PIXELS] [--seconds S] [--fence 0|1]\n");
    return 2;
  }
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);

  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "shm_floor: cannot open the display\n");
    return 1;
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  const int width = screen->width_in_pixels;
  const int height = screen->height_in_pixels;
  if (screen->root_depth != 24 && screen->root_depth != 32) {
    std::fprintf(stderr, "shm_floor: needs a 24- or 32-bit screen\n");
    return 1;
  }

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t window_values[] = {screen->black_pixel, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, window_values);
  xcb_map_window(c, window);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const std::uint32_t gc_values[] = {0};
  xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, gc_values);

  // One segment the size of the screen, passed as a descriptor.
  const std::size_t bytes =
      std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const int fd = memfd_create("shm-floor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    std::fprintf(stderr, "shm_floor: no shared memory\n");
    return 1;
  }
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    std::fprintf(stderr, "shm_floor: no shared memory\n");
    return 1;
  }
  auto* pixels = static_cast<std::uint32_t*>(memory);
  const xcb_shm_seg_t segment = xcb_generate_id(c);
  xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 1));
  if (error != nullptr) {
    std::fprintf(stderr, "shm_floor: the server does not take our shared memory\n");
    return 1;
  }
  std::fill_n(pixels, bytes / 4, 0xFF000000u);

  // The squares bounce around the middle third of the screen, as the cubes stay in the image.
  std::vector<Square> squares;
  const int left = width / 3;
  const int right = std::max(left + options.side + 1, 2 * width / 3);
  for (int i = 0; i < options.squares; ++i) {
    squares.push_back({left + (i * 97) % std::max(1, right - left - options.side),
                       (i * 151) % std::max(1, height - options.side), 3 + i % 3, 5 + i % 4});
  }
  const auto fill = [&](int x0, int y0, std::uint32_t colour) {
    for (int y = y0; y < y0 + options.side; ++y) {
      std::fill_n(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x0,
                  options.side, colour);
    }
  };

  const auto interval = std::chrono::milliseconds(35);
  const auto start = Clock::now();
  auto next = start;
  std::uint32_t frame = 0;
  xcb_get_input_focus_cookie_t fence{};
  bool fence_pending = false;
  while (g_stop == 0) {
    if (options.seconds > 0 &&
        std::chrono::duration<double>(Clock::now() - start).count() >= options.seconds) {
      break;
    }
    // No wait for the server: it reads each put when it handles it, 35 ms before the next frame
    // writes the segment again (a floor, not a model of care).
    ++frame;
    for (std::size_t i = 0; i < squares.size(); ++i) {
      Square& s = squares[i];
      const int old_x = s.x;
      const int old_y = s.y;
      fill(old_x, old_y, 0xFF000000u);
      if (s.x + s.dx < left || s.x + s.dx + options.side > right) s.dx = -s.dx;
      if (s.y + s.dy < 0 || s.y + s.dy + options.side > height) s.dy = -s.dy;
      s.x += s.dx;
      s.y += s.dy;
      fill(s.x, s.y,
           0xFF000000u | ((frame * 40503u + static_cast<std::uint32_t>(i) * 9973u) & 0xFFFFFFu));
      const int x0 = std::min(old_x, s.x);
      const int y0 = std::min(old_y, s.y);
      const auto w = static_cast<std::uint16_t>(std::max(old_x, s.x) + options.side - x0);
      const auto h = static_cast<std::uint16_t>(std::max(old_y, s.y) + options.side - y0);
      xcb_shm_put_image(c, window, gc, static_cast<std::uint16_t>(width),
                        static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(x0),
                        static_cast<std::uint16_t>(y0), w, h, static_cast<std::int16_t>(x0),
                        static_cast<std::int16_t>(y0), screen->root_depth,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
    }
    if (options.fence) {
      if (fence_pending) std::free(xcb_get_input_focus_reply(c, fence, nullptr));
      fence = xcb_get_input_focus(c);
      fence_pending = true;
    }
    xcb_flush(c);
    if (xcb_connection_has_error(c) != 0) return 1;
    next += interval;
    std::this_thread::sleep_until(next);
  }
  xcb_shm_detach(c, segment);
  xcb_disconnect(c);
  munmap(memory, bytes);
  return 0;
}
