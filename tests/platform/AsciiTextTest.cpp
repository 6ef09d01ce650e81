/*
 * Checks the ASCII-only text helpers: case conversion, case-blind comparison and prefix tests, and
 * Trim, which strips from both ends only the characters it is given.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/AsciiText.h"

namespace quarlo {
namespace {

// Bytes above 0x7F are never letters here, whatever the locale says.
TEST(AsciiTextTest, ChangesOnlyAsciiLetters) {
  const std::string mixed = "aZ09 _-\xE4\xC4\xFF";
  EXPECT_EQ(AsciiUpperCase(mixed), "AZ09 _-\xE4\xC4\xFF");
  EXPECT_EQ(AsciiLowerCase(mixed), "az09 _-\xE4\xC4\xFF");
}

TEST(AsciiTextTest, ComparesWithoutAsciiCase) {
  // The "a@"/"A`" row guards against comparing by clearing bit 0x20 alone: '@' and '`' differ from
  // 'A' and 'a' by exactly that bit, yet they are not letters and must not match.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } kRows[] = {
      {"NumCubes1", "numcubes1", true}, {"", "", true},       {"a", "ab", false},
      {"\xE4", "\xC4", false},          {"[x]", "[X]", true}, {"a@", "A`", false},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(SameTextAscii(row.a, row.b), row.same) << row.a << " / " << row.b;
  }
  EXPECT_TRUE(StartsWithAscii("DWORD:00000001", "dword:"));
  EXPECT_FALSE(StartsWithAscii("dwor", "dword:"));
}

TEST(AsciiTextTest, TrimsOnlyTheGivenBlanks) {
  EXPECT_EQ(Trim(" \t key \r", " \t\r"), "key");
  // With no \r in the set, the trailing \r stops the trimming, so the blank before it stays as
  // well.
  EXPECT_EQ(Trim(" \t key \r", " \t"), "key \r");
  EXPECT_EQ(Trim(" \t ", " \t"), "");
  EXPECT_EQ(Trim("a b", " "), "a b");
}

}  // namespace
}  // namespace quarlo
