// The display counter shown on screen: a blank override cursor exactly while it is below 0, and
// the normal cursor back when the adapter goes, whatever the counter says.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "platform/Cursor.h"
#include "platform/qt/BlankCursor.h"

namespace quarlo {
namespace {

QGuiApplication& Application() {
  static int argc = 1;
  static char name[] = "platform_qt_tests";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication application(argc, argv);
  return application;
}

bool Blank() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::BlankCursor;
}

// Leaves the process-wide counter at 0 and no override cursor.
class BlankCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    ASSERT_EQ(CursorCounter(), 0);
  }
  void TearDown() override {
    while (CursorCounter() < 0) ShowCursor(true);
    while (CursorCounter() > 0) ShowCursor(false);
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
  }
};

TEST_F(BlankCursorTest, BlankExactlyWhileTheCounterIsBelowZero) {
  const BlankCursorWhileHidden adapter;
  EXPECT_FALSE(Blank());
  ShowCursor(false);
  EXPECT_TRUE(Blank());
  ShowCursor(true);  // the password check shows it
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ShowCursor(false);
  ShowCursor(false);
  EXPECT_TRUE(Blank());
  ShowCursor(true);
  EXPECT_TRUE(Blank());  // still -1
  ShowCursor(true);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BlankCursorTest, NormalCursorBackWhenTheAdapterGoes) {
  {
    const BlankCursorWhileHidden adapter;
    ShowCursor(false);
    ASSERT_TRUE(Blank());
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ShowCursor(true);  // no adapter: nothing changes on screen
  ShowCursor(false);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BlankCursorTest, AlreadyHiddenCounterBlanksAtOnce) {
  ShowCursor(false);
  const BlankCursorWhileHidden adapter;
  EXPECT_TRUE(Blank());
}

}  // namespace
}  // namespace quarlo
