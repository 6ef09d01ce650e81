// Frames straight into a window on a real X server, through MIT-SHM and, where the server has no
// MIT-SHM, through plain requests: what the server shows is what the bitmap holds.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/x11/FramePresenter.h"
#include "platform/x11/XcbOwned.h"

namespace quarlo::e2e {
namespace {

constexpr std::int32_t kWidth = 700;
constexpr std::int32_t kHeight = 500;  // 1.4 MB of pixels: more than a first segment holds

// Every pixel of its own colour, different for each pattern.
void Paint(TBitmap& bitmap, std::uint32_t pattern) {
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const auto value = static_cast<std::uint32_t>(x) * 40503u +
                         static_cast<std::uint32_t>(y) * 9973u + pattern * 2654435761u;
      bitmap.Scanline(y)[x] = 0xFF000000u | (value & 0xFFFFFFu);
    }
  }
}

// The window's pixels in rect, 0xRRGGBB each.
std::vector<std::uint32_t> Read(xcb_connection_t* c, xcb_window_t window, const TRect& rect) {
  const XcbOwned<xcb_get_image_reply_t> image(xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(rect.Left),
                    static_cast<std::int16_t>(rect.Top), static_cast<std::uint16_t>(rect.Width()),
                    static_cast<std::uint16_t>(rect.Height()), ~0u),
      nullptr));
  std::vector<std::uint32_t> pixels;
  if (!image) return pixels;
  const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
  const auto count = static_cast<std::size_t>(xcb_get_image_data_length(image.get())) / 4;
  for (std::size_t i = 0; i < count; ++i) pixels.push_back(data[i] & 0xFFFFFFu);
  return pixels;
}

// What the window should show in rect when the bitmap's (x - dx, y - dy) went to (x, y).
std::vector<std::uint32_t> Expected(const TBitmap& bitmap, const TRect& rect, std::int32_t dx,
                                    std::int32_t dy) {
  std::vector<std::uint32_t> pixels;
  for (std::int32_t y = rect.Top; y < rect.Bottom; ++y) {
    for (std::int32_t x = rect.Left; x < rect.Right; ++x) {
      pixels.push_back(bitmap.Scanline(y - dy)[x - dx] & 0xFFFFFFu);
    }
  }
  return pixels;
}

struct Case {
  std::vector<std::string> server_args;
  bool shared_memory;
};

class FramePresenterCase : public ::testing::TestWithParam<Case> {};

TEST_P(FramePresenterCase, WindowShowsWhatWasPut) {
  const XServer server(800, 600, 24, GetParam().server_args);
  ASSERT_TRUE(server.Ok());
  xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {1};  // override-redirect: placed and mapped as asked
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth, kHeight, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                    values);
  xcb_map_window(c, window);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  {
    FramePresenter presenter(c, window, false);
    ASSERT_EQ(presenter.Status(), PresenterStatus::Ready);
    TBitmap bitmap(kWidth, kHeight);
    Paint(bitmap, 0);
    const TRect all{0, 0, kWidth, kHeight};
    presenter.Put(bitmap, all, 0, 0);
    EXPECT_EQ(presenter.SharedMemory(), GetParam().shared_memory);
    EXPECT_EQ(Read(c, window, all), Expected(bitmap, all, 0, 0));

    // Rounds of small squares, as frames put them: the segment fills and starts over many times.
    for (std::uint32_t round = 1; round <= 4; ++round) {
      Paint(bitmap, round);
      for (std::int32_t y = 0; y + 25 <= kHeight; y += 25) {
        for (std::int32_t x = 0; x + 25 <= kWidth; x += 25) {
          presenter.Put(bitmap, {x, y, x + 25, y + 25}, x, y);
        }
      }
      EXPECT_EQ(Read(c, window, all), Expected(bitmap, all, 0, 0)) << "round " << round;
    }

    // A rectangle partly outside the bitmap: only its inside goes, shifted with it.
    Paint(bitmap, 9);
    presenter.Put(bitmap, {-10, -20, 30, 40}, 300, 200);
    EXPECT_EQ(Read(c, window, {310, 220, 340, 260}),
              Expected(bitmap, {310, 220, 340, 260}, 310, 220));
    TBitmap last_round(kWidth, kHeight);
    Paint(last_round, 4);
    EXPECT_EQ(Read(c, window, {300, 200, 310, 220}),
              Expected(last_round, {300, 200, 310, 220}, 0, 0))
        << "outside the bitmap nothing is put";
    EXPECT_EQ(presenter.SharedMemory(), GetParam().shared_memory);
  }

  // A bitmap in the presenter's frame memory: the server reads it where it is, frame after frame
  // as the saver draws them, and the memory outlives the presenter.
  TBitmap bitmap(kWidth, kHeight);
  {
    FramePresenter presenter(c, window, false);
    ASSERT_EQ(presenter.Status(), PresenterStatus::Ready);
    std::shared_ptr<PixelMemory> memory = presenter.FrameMemory(kWidth, kHeight);
    ASSERT_EQ(memory != nullptr, GetParam().shared_memory);
    if (memory) {
      EXPECT_EQ(presenter.FrameMemory(kWidth, kHeight), nullptr) << "one at a time";
      ASSERT_TRUE(bitmap.UseMemory(std::move(memory)));
    }
    const TRect shown{100, 0, kWidth, kHeight};
    for (std::uint32_t frame = 10; frame < 14; ++frame) {
      presenter.Settle();
      Paint(bitmap, frame);
      presenter.Put(bitmap, {0, 0, kWidth, kHeight / 2}, 0, 0);
      presenter.Put(bitmap, {100, kHeight / 2, kWidth, kHeight}, 100, kHeight / 2);
      presenter.Flush();
      EXPECT_EQ(Read(c, window, shown), Expected(bitmap, shown, 0, 0)) << "frame " << frame;
    }
  }
  Paint(bitmap, 20);
  TBitmap own(kWidth, kHeight);
  Paint(own, 20);
  EXPECT_TRUE(std::ranges::equal(bitmap.Pixels(), own.Pixels()));
  EXPECT_EQ(xcb_connection_has_error(c), 0);
  xcb_disconnect(c);
}

INSTANTIATE_TEST_SUITE_P(Servers, FramePresenterCase,
                         ::testing::Values(Case{{}, true}, Case{{"-extension", "MIT-SHM"}, false}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.shared_memory ? "SharedMemory"
                                                                        : "PlainRequests");
                         });

TEST(FramePresenter, GoneWindowIsGone) {
  const XServer server;
  ASSERT_TRUE(server.Ok());
  xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  {
    const FramePresenter presenter(c, 0x1234567, false);
    EXPECT_EQ(presenter.Status(), PresenterStatus::Gone);
  }
  xcb_disconnect(c);
}

}  // namespace
}  // namespace quarlo::e2e
