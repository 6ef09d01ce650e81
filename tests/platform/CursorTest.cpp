/*
 * Checks the process-wide cursor counter behind ShowCursor. Each call adds or takes one and
 * returns the new count. The handler set with SetCursorVisibilityHandler hears only crossings
 * between 0 and -1, so the cursor counts as shown while the counter is zero or more. The fixture
 * requires a zero counter at the start and walks it back afterwards, because every test shares the
 * count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Cursor.h"

namespace quarlo {
namespace {

class CursorTest : public ::testing::Test {
 protected:
  // A count left over from another test would shift every expected counter.
  void SetUp() override { ASSERT_EQ(CursorCounter(), 0); }
  void TearDown() override { Reset(); }
  // Clears the handler first, so the restoring calls neither report flips nor reach a lambda whose
  // captured vector no longer exists.
  static void Reset() {
    SetCursorVisibilityHandler({});
    while (CursorCounter() < 0) ShowCursor(true);
    while (CursorCounter() > 0) ShowCursor(false);
  }
};

TEST_F(CursorTest, CountsAndReportsOnlyFlips) {
  const struct {
    const char* name;
    std::vector<bool> calls;
    std::vector<int> counters;
    std::vector<bool> flips;
  } kRows[] = {
      {"hide", {false}, {-1}, {false}},
      {"show while shown", {true}, {1}, {}},
      {"hide then show", {false, true}, {-1, 0}, {false, true}},
      {"nested hides", {false, false, true, true}, {-1, -2, -1, 0}, {false, true}},
      {"shown twice, hidden twice", {true, false, false}, {1, 0, -1}, {false}},
      {"saver hides, check shows and hides",
       {false, true, false},
       {-1, 0, -1},
       {false, true, false}},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    std::vector<bool> flips;
    SetCursorVisibilityHandler([&flips](bool visible) { flips.push_back(visible); });
    std::vector<int> counters;
    for (const bool show : row.calls) counters.push_back(ShowCursor(show));
    EXPECT_EQ(counters, row.counters);
    EXPECT_EQ(flips, row.flips);
    EXPECT_EQ(CursorCounter(), row.counters.back());
    Reset();
  }
}

// The Qt side may change the cursor from the handler, which may come back here.
TEST_F(CursorTest, HandlerMayCallBackIn) {
  int seen = 1;
  // seen ends as -1, so the count already holds its new value when the handler runs.
  SetCursorVisibilityHandler([&seen](bool) { seen = CursorCounter(); });
  ShowCursor(false);
  EXPECT_EQ(seen, -1);
}

}  // namespace
}  // namespace quarlo
