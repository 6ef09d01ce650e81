// Frame pixels copied straight into a toolkit image: the right pixels, clipped, and never into an
// image whose pixels are laid out otherwise or shared.
#include <gtest/gtest.h>

#include "platform/qt/PixelCopy.h"

namespace quarlo {
namespace {

// Every pixel tells where it came from.
QImage Numbered(int width, int height) {
  // Each pixel's low bits hold y * 256 + x, so any copied pixel shows its source coordinates; e.g.
  // (3,2) holds 0xFF000203.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, 0xFF000000u | static_cast<uint>(y * 256 + x));
  }
  return image;
}

QImage Black(int width, int height, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  image.fill(Qt::black);
  return image;
}

struct CopyCase {
  const char* name;
  QPoint at;
  QRect from;
  QRect expected_target;  // where pixels land; everything else stays black
};

class CopyPixelsTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyPixelsTest, CopiesTheClippedRectangle) {
  const CopyCase& c = GetParam();
  const QImage source = Numbered(20, 10);
  QImage target = Black(16, 12);
  // CopyPixels puts the source rect from at target point at, clipped to both images.
  ASSERT_TRUE(CopyPixels(target, c.at, source, c.from));
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      const QPoint p(x, y);
      // Inside expected_target each pixel must match the source at the same offset from from's
      // top-left corner; every other pixel stays opaque black.
      const QRgb expected = c.expected_target.contains(p)
                                ? source.pixel(p - c.at + c.from.topLeft())
                                : QRgb{0xFF000000u};
      ASSERT_EQ(target.pixel(p), expected) << x << "," << y;
    }
  }
}

// Clipping examples: a 6x6 rect at (13,10) in the 16x12 target keeps columns 13 to 15 and rows 10
// and 11; from {-2,-3,4,5} keeps only source columns and rows 0 and 1, which land at (7,8).
INSTANTIATE_TEST_SUITE_P(
    Table, CopyPixelsTest,
    ::testing::Values(CopyCase{"Inside", {3, 2}, {5, 1, 4, 3}, {3, 2, 4, 3}},
                      CopyCase{
                          "PastTheTargetsRightAndBottom", {13, 10}, {0, 0, 6, 6}, {13, 10, 3, 2}},
                      CopyCase{"BeforeTheTargetsLeftAndTop", {-2, -1}, {4, 4, 5, 4}, {0, 0, 3, 3}},
                      CopyCase{"PastTheSourcesEdge", {0, 0}, {17, 8, 6, 6}, {0, 0, 3, 2}},
                      CopyCase{"BeforeTheSourcesEdge", {5, 5}, {-2, -3, 4, 5}, {7, 8, 2, 2}},
                      CopyCase{"Nothing", {5, 5}, {0, 0, 0, 0}, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// RGB32, ARGB32 and premultiplied ARGB32 are accepted; other layouts are refused and left
// unchanged.
TEST(CopyPixels, TakesTheThirtyTwoBitFormatsAndRefusesOthers) {
  const QImage source = Numbered(4, 4);
  for (const auto format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
    QImage target = Black(4, 4, format);
    EXPECT_TRUE(CopyPixels(target, {0, 0}, source, source.rect())) << format;
    EXPECT_EQ(target.pixel(3, 2), source.pixel(3, 2)) << format;
  }
  for (const auto format : {QImage::Format_RGB16, QImage::Format_RGB888, QImage::Format_RGBX8888}) {
    QImage target = Black(4, 4, format);
    // A deep copy, so that any write to target shows in the comparison.
    const QImage before = target.copy();
    EXPECT_FALSE(CopyPixels(target, {0, 0}, source, source.rect())) << format;
    EXPECT_EQ(target, before) << format;
  }
}

TEST(CopyPixels, RefusesAnImageThatSharesItsPixels) {
  const QImage source = Numbered(4, 4);
  QImage target = Black(4, 4);
  const QImage sharer = target;  // a write would detach, and the copy would not be what shows
  // The refusal must leave the pixels as they were, which a detached write would also have done
  // only out of sight.
  EXPECT_FALSE(CopyPixels(target, {0, 0}, source, source.rect()));
  EXPECT_EQ(target.pixel(1, 1), 0xFF000000u);
}

}  // namespace
}  // namespace quarlo
