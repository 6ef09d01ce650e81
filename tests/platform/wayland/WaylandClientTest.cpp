// The connection against a real compositor (headless sway 1.7): the globals, each output's place
// and buffer scale, and frame memory that starts black.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "SwayHarness.h"
#include "platform/wayland/ShmPixels.h"
#include "platform/wayland/WaylandClient.h"

namespace quarlo {
namespace {

using e2e::Sway;

// The client reads $WAYLAND_DISPLAY and $XDG_RUNTIME_DIR; these tests set them for sway.
void UseSway(const Sway& sway) {
  for (const auto& [name, value] : sway.Env()) setenv(name.c_str(), value.c_str(), 1);
}

struct ScaleCase {
  const char* name;
  int scale;
};

class WaylandClientTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(WaylandClientTest, KnowsEachOutputsPlaceAndScale) {
  if (!Sway::Available(Sway::Release::Bookworm)) GTEST_SKIP() << "no sway";
  const int scale = GetParam().scale;
  const Sway sway(Sway::Release::Bookworm, 2, scale);
  ASSERT_TRUE(sway.Ok());
  UseSway(sway);
  WaylandClient client;
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Start());
  EXPECT_NE(client.Compositor(), nullptr);
  EXPECT_NE(client.Subcompositor(), nullptr);
  EXPECT_NE(client.Shm(), nullptr);
  EXPECT_NE(client.LayerShell(), nullptr);
  EXPECT_EQ(client.SessionLockManager(), nullptr);  // sway 1.7 has none
  ASSERT_EQ(client.Outputs().size(), 2u);
  std::vector<std::int32_t> places;
  for (const auto& output : client.Outputs()) {
    EXPECT_TRUE(output->done);
    EXPECT_EQ(output->scale, scale);
    EXPECT_EQ(output->y, 0);
    places.push_back(output->x);
  }
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places, (std::vector<std::int32_t>{0, e2e::kSwayOutputWidth / scale}));
}

INSTANTIATE_TEST_SUITE_P(Scales, WaylandClientTest,
                         ::testing::Values(ScaleCase{"Unscaled", 1}, ScaleCase{"Double", 2}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(ShmPixelsTest, FrameMemoryStartsBlackAndHoldsTheWholeBitmap) {
  if (!Sway::Available(Sway::Release::Bookworm)) GTEST_SKIP() << "no sway";
  const Sway sway(Sway::Release::Bookworm, 1);
  ASSERT_TRUE(sway.Ok());
  UseSway(sway);
  WaylandClient client;
  ASSERT_TRUE(client.Connected() && client.Start());
  const std::shared_ptr<ShmPixels> pixels = ShmPixels::Create(client.Shm(), 37, 11);
  ASSERT_NE(pixels, nullptr);
  EXPECT_NE(pixels->Buffer(), nullptr);
  ASSERT_EQ(pixels->Size(), 37u * 11u);
  EXPECT_TRUE(std::all_of(pixels->Pixels(), pixels->Pixels() + pixels->Size(),
                          [](Pixel pixel) { return pixel == 0; }));
  TBitmap bitmap(37, 11);
  EXPECT_TRUE(bitmap.UseMemory(pixels));
  EXPECT_EQ(bitmap.Scanline(0), pixels->Pixels());
  bitmap.UseMemory(nullptr);
  EXPECT_EQ(ShmPixels::Create(client.Shm(), 0, 11), nullptr);
}

}  // namespace
}  // namespace quarlo
