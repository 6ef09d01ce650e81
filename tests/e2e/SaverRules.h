// The full-screen run's input rules as a user tries them, one table for both programs: quarlo /s
// on X11 and Quarlo.scr under Wine drive the same rows.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"

namespace quarlo::e2e {

using XDoToolArgs = std::vector<std::string>;

struct SaverRule {
  const char* name;
  XDoToolArgs before_start;          // empty: nothing
  std::vector<XDoToolArgs> ignored;  // input that must leave the run going, each in turn
  XDoToolArgs ending;                // the input that ends the run
};

// Rows named for gtest (letters and digits only).
[[nodiscard]] const std::vector<SaverRule>& SaverRules();
// gtest shows a row by its name.
void PrintTo(const SaverRule& rule, std::ostream* out);

// A saver program on a test display, as one side's fixture starts and watches it.
class SaverUnderTest {
 public:
  virtual ~SaverUnderTest() = default;
  [[nodiscard]] virtual const XServer& Display() const = 0;
  [[nodiscard]] virtual std::unique_ptr<Process> StartRun() = 0;
  // Up, drawing and taking input; fails the test otherwise.
  virtual void WaitUntilRunning(Process& process) = 0;
  // The screen has changed `count` times: the input sent before has been handled.
  virtual bool WaitForFrames(int count) = 0;
};

// Runs one row: the run goes on through every ignored input and ends with exit code 0 at the last.
void DriveSaverRule(const SaverRule& rule, SaverUnderTest& saver);

}  // namespace quarlo::e2e
