/*
 * Checks the X11 helpers that get pixels to the server. PutImagePieces cuts a rectangle into
 * pieces whose PutImage requests fit a byte limit. UnsupportedFormat accepts or refuses a window's
 * pixel format with a one-line reason. PackPixels writes pixels in the server's byte order. The
 * first two are table-driven, and each table row is named for the test output by its PrintTo.
 */
#include <gtest/gtest.h>
#include <xcb/xproto.h>

#include <array>
#include <string>
#include <vector>

#include "platform/x11/ZPixmap.h"

namespace quarlo {
namespace {

// The bytes of a PutImage request that come before its pixel data.
constexpr std::size_t kHeader = kPutImageHeaderBytes;

struct PieceCase {
  const char* name;
  TRect rect;
  std::size_t max_request_bytes;
  std::vector<TRect> expected;
};

// Lets gtest name a failing case instead of dumping its bytes.
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class PutImagePiecesCase : public testing::TestWithParam<PieceCase> {};

TEST_P(PutImagePiecesCase, CutsTheRectangleToFit) {
  const PieceCase& c = GetParam();
  // 4 bytes per pixel throughout, so a row of 10 pixels takes 40 bytes.
  const std::vector<TRect> pieces = PutImagePieces(c.rect, 4, c.max_request_bytes);
  EXPECT_EQ(pieces, c.expected);
  std::int64_t area = 0;
  for (const TRect& piece : pieces) {
    // Each piece must lie inside the rectangle and fit the limit. Beyond matching the table, the
    // areas must add up to the rectangle's.
    EXPECT_EQ(piece.Intersected(c.rect), piece);
    EXPECT_LE(kHeader + 4 * static_cast<std::size_t>(piece.Width() * piece.Height()),
              c.max_request_bytes);
    area += std::int64_t{piece.Width()} * piece.Height();
  }
  // The area check is skipped for empty tables: NotOnePixelFits has an area of 1 but no pieces.
  if (!c.expected.empty()) {
    EXPECT_EQ(area, std::int64_t{c.rect.Width()} * c.rect.Height());
  }
}

// In BandsOfTwoRows, 39 spare bytes are one short of a third row, giving bands of 2, 2 and 1 rows.
// In RowTooLongIsCutAcross, 16 bytes hold 4 pixels, so each row of 10 splits as 4, 4, 2. In
// FullScreenWithoutBigRequests, 262140 is 65535 four-byte units; a row is 7680 bytes, 34 rows take
// 261120 and 35 would take 268800, so 100 rows go as 34, 34, 32.
INSTANTIATE_TEST_SUITE_P(
    Table, PutImagePiecesCase,
    testing::Values(
        PieceCase{"AllInOne", {0, 0, 152, 112}, 262140, {{0, 0, 152, 112}}},
        PieceCase{"BandsOfTwoRows",
                  {0, 0, 10, 5},
                  kHeader + 2 * 40 + 39,
                  {{0, 0, 10, 2}, {0, 2, 10, 4}, {0, 4, 10, 5}}},
        PieceCase{"ExactFit", {0, 0, 10, 4}, kHeader + 4 * 40, {{0, 0, 10, 4}}},
        PieceCase{"OffsetRectangle",
                  {3, 7, 5, 10},
                  kHeader + 8,
                  {{3, 7, 5, 8}, {3, 8, 5, 9}, {3, 9, 5, 10}}},
        PieceCase{
            "RowTooLongIsCutAcross",
            {0, 0, 10, 2},
            kHeader + 16,
            {{0, 0, 4, 1}, {4, 0, 8, 1}, {8, 0, 10, 1}, {0, 1, 4, 2}, {4, 1, 8, 2}, {8, 1, 10, 2}}},
        PieceCase{"FullScreenWithoutBigRequests",
                  {0, 0, 1920, 100},
                  262140,
                  {{0, 0, 1920, 34}, {0, 34, 1920, 68}, {0, 68, 1920, 100}}},
        PieceCase{"EmptyRectangle", {5, 5, 5, 9}, 262140, {}},
        PieceCase{"NotOnePixelFits", {0, 0, 1, 1}, kHeader + 3, {}}));

struct FormatCase {
  const char* name;
  WindowFormat format;
  bool supported;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class UnsupportedFormatCase : public testing::TestWithParam<FormatCase> {};

TEST_P(UnsupportedFormatCase, AcceptsOnly24And32BitTrueColor) {
  const FormatCase& c = GetParam();
  const std::string reason = UnsupportedFormat(c.format);
  // An empty reason means supported. A reason must stay on one line.
  EXPECT_EQ(reason.empty(), c.supported) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos);
}

// Shorthand for the common visual class in the table.
constexpr std::uint8_t kTrue = XCB_VISUAL_CLASS_TRUE_COLOR;

// InputOnly is a value-initialised format, all zeros, and must be refused like the others that are
// false.
INSTANTIATE_TEST_SUITE_P(
    Table, UnsupportedFormatCase,
    testing::Values(
        FormatCase{"Depth24", {24, kTrue, 0xFF0000, 0xFF00, 0xFF, 32, false}, true},
        FormatCase{"Depth32", {32, kTrue, 0xFF0000, 0xFF00, 0xFF, 32, false}, true},
        FormatCase{"MostSignificantByteFirst", {24, kTrue, 0xFF0000, 0xFF00, 0xFF, 32, true}, true},
        FormatCase{"Depth16", {16, kTrue, 0xF800, 0x7E0, 0x1F, 16, false}, false},
        FormatCase{
            "Depth8PseudoColor", {8, XCB_VISUAL_CLASS_PSEUDO_COLOR, 0, 0, 0, 8, false}, false},
        FormatCase{"DirectColor",
                   {24, XCB_VISUAL_CLASS_DIRECT_COLOR, 0xFF0000, 0xFF00, 0xFF, 32, false},
                   false},
        FormatCase{"BlueFirst", {24, kTrue, 0xFF, 0xFF00, 0xFF0000, 32, false}, false},
        FormatCase{"PackedThreeBytes", {24, kTrue, 0xFF0000, 0xFF00, 0xFF, 24, false}, false},
        FormatCase{"InputOnly", {}, false}));

TEST(PackPixels, WritesTheServersByteOrder) {
  // Little-endian order writes each pixel low byte first: 0xFF123456 gives 56 34 12 FF.
  // Most-significant-first writes it the other way round: FF 12 34 56.
  const std::array<Pixel, 2> pixels = {0xFF123456u, 0xFFABCDEFu};
  std::array<std::uint8_t, 8> lsb{};
  std::array<std::uint8_t, 8> msb{};
  PackPixels(pixels.data(), pixels.size(), false, lsb.data());
  PackPixels(pixels.data(), pixels.size(), true, msb.data());
  EXPECT_EQ(lsb, (std::array<std::uint8_t, 8>{0x56, 0x34, 0x12, 0xFF, 0xEF, 0xCD, 0xAB, 0xFF}));
  EXPECT_EQ(msb, (std::array<std::uint8_t, 8>{0xFF, 0x12, 0x34, 0x56, 0xFF, 0xAB, 0xCD, 0xEF}));
}

}  // namespace
}  // namespace quarlo
