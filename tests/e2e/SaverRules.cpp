/*
 * Keeps one table of input rows that both the X11 and the Wine saver tests run, and drives one row
 * against any SaverUnderTest. DriveSaverRule sends the row's pre-start input if it has one, then
 * starts the run. It sends each ignored input and waits a frame after it, checks that the run is
 * still going, then sends the ending input and expects exit code 0.
 */
#include "SaverRules.h"

#include <gtest/gtest.h>

namespace quarlo::e2e {

const std::vector<SaverRule>& SaverRules() {
  // The table is built on the first call and lives for the whole program. In the first row, the
  // ending move to 103,403 is three from the start point 100,400 on both axes, while each ignored
  // move leaves one axis at 100 or 400.
  static const std::vector<SaverRule> kRules = {
      {"MovesAlongOneAxisDoNothingAMoveOfThreeAndThreeEndsIt",
       // Recorded in the left margin; the passes across the image change x by its left edge.
       {"mousemove", "100", "400"},
       {{"mousemove", "300", "400"},
        {"mousemove", "900", "400"},
        {"mousemove", "20", "400"},
        {"mousemove", "100", "400"},
        {"mousemove", "100", "700"},
        {"mousemove", "100", "10"},
        {"mousemove", "100", "400"}},
       {"mousemove", "103", "403"}},
      {"SmallMovesAddUpUntilBothAxesReachThree",
       {"mousemove", "100", "400"},
       {{"mousemove", "102", "405"}},
       {"mousemove", "103", "405"}},
      {"KeysWithoutACharacterDoNothingALetterEndsIt",
       {},
       {{"key", "Shift_L", "Control_L", "Left", "F5"}},
       {"key", "a"}},
      {"ClicksDoNothing",
       {"mousemove", "100", "400"},
       {{"click", "1"}, {"click", "3"}},
       {"key", "a"}},
  };
  return kRules;
}

void PrintTo(const SaverRule& rule, std::ostream* out) { *out << rule.name; }

void DriveSaverRule(const SaverRule& rule, SaverUnderTest& saver) {
  if (!rule.before_start.empty()) {
    ASSERT_TRUE(saver.Display().XDoTool(rule.before_start));
  }
  const std::unique_ptr<Process> process = saver.StartRun();
  ASSERT_NO_FATAL_FAILURE(saver.WaitUntilRunning(*process));
  for (const XDoToolArgs& input : rule.ignored) {
    ASSERT_TRUE(saver.Display().XDoTool(input));
    ASSERT_TRUE(saver.WaitForFrames(1));
  }
  // Three more frames give the last ignored input time to end the run before Running is checked.
  ASSERT_TRUE(saver.WaitForFrames(3));
  ASSERT_TRUE(process->Running()) << "ignored input ended the run";
  ASSERT_TRUE(saver.Display().XDoTool(rule.ending));
  EXPECT_EQ(process->Wait(30s), 0);
}

}  // namespace quarlo::e2e
