/*
 * Drives PasswordDialog under an offscreen Qt application and uses a FakeCheck in place of the PAM
 * check. The dialog passes the typed password to the check while its event loop keeps running,
 * closes on a verdict, and stays open with a message when the outcome is Unavailable. The tests
 * check how the dialog looks, that the exact UTF-8 bytes reach the check, that the field is
 * cleared afterwards, that Esc and Cancel skip the check, and that Esc is ignored while a check is
 * running.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "OffscreenApplication.h"
#include "PasswordDialog.h"

namespace quarlo {
namespace {

// Registered during static initialisation so that it is set up before any test runs; gtest owns
// the environment and deletes it.
testing::Environment* const kQtEnvironment =
    testing::AddGlobalTestEnvironment(new OffscreenApplication);

// A check that records what it was given and answers with a fixed outcome.
struct FakeCheck {
  PamOutcome outcome = PamOutcome::Accepted;
  std::mutex mutex;
  std::optional<std::string> given;
  std::atomic<bool> release{true};  // false: the check waits until it is set

  PasswordDialog::Check Function() {
    // The lambda captures this, so each FakeCheck must outlive its dialog; every test declares the
    // check before the dialog for that reason.
    return [this](std::string& password) {
      {
        const std::lock_guard lock(mutex);
        given = password;
      }
      while (!release) QThread::msleep(5);
      // Leaves the caller's string as zeros of the same length, so a test can see that the dialog
      // keeps no readable copy.
      password.assign(password.size(), '\0');
      return PamResult{outcome, "fake"};
    };
  }
};

class PasswordDialogTest : public testing::Test {
 protected:
  // Shows the dialog, waits until its field has the focus and types into it.
  static QLineEdit* ShowAndType(PasswordDialog& dialog, const QString& text) {
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* field = dialog.findChild<QLineEdit*>();
    EXPECT_NE(field, nullptr);
    // ASSERT macros cannot be used in a function that returns a pointer, so a missing field is
    // reported with EXPECT and a null return that the callers assert on.
    if (field == nullptr) return nullptr;
    EXPECT_TRUE(field->hasFocus());
    // keyClicks knows only ASCII keys; a key event's text is what the field inserts.
    for (const QChar character : text) {
      // The text attached to Key_unknown is what the field inserts, so non-ASCII characters arrive
      // unchanged.
      QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
    return field;
  }

  // Returns false if the dialog is still visible after five seconds, which the callers turn into a
  // failed assertion.
  static bool WaitClosed(PasswordDialog& dialog) {
    return QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000);
  }
};

TEST_F(PasswordDialogTest, LooksAsTheSaverPromises) {
  FakeCheck check;
  PasswordDialog dialog(check.Function());
  QLineEdit* field = ShowAndType(dialog, QStringLiteral("abc"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quarlo"));
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.findChildren<QLineEdit*>().size(), 1);
  EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
  auto buttons = dialog.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // The echo mode hides the typed text, so the displayed text must not contain it.
  EXPECT_FALSE(field->displayText().contains(QStringLiteral("abc")));
}

TEST_F(PasswordDialogTest, EnterChecksExactlyWhatWasTyped) {
  const struct {
    const char* name;
    PamOutcome outcome;
    int dialog_result;
  } kRows[] = {
      {"right password", PamOutcome::Accepted, QDialog::Accepted},
      {"wrong password", PamOutcome::Rejected, QDialog::Rejected},
  };
  for (const auto& row : kRows) {
    FakeCheck check;
    check.outcome = row.outcome;
    PasswordDialog dialog(check.Function());
    QLineEdit* field = ShowAndType(dialog, QString::fromUtf8("pä ss"));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(WaitClosed(dialog)) << row.name;
    EXPECT_EQ(dialog.result(), row.dialog_result) << row.name;
    ASSERT_TRUE(dialog.Result().has_value()) << row.name;
    EXPECT_EQ(dialog.Result()->outcome, row.outcome) << row.name;
    const std::lock_guard lock(check.mutex);
    // The check receives the UTF-8 bytes of what was typed, including the non-ASCII character and
    // the space.
    EXPECT_EQ(check.given, std::string("p\xC3\xA4 ss")) << row.name;
    EXPECT_TRUE(field->text().isEmpty()) << row.name << ": the field keeps no copy";
  }
}

TEST_F(PasswordDialogTest, NoVerdictSaysSoAndKeepsTheDialogUpForAnotherTry) {
  FakeCheck check;
  check.outcome = PamOutcome::Unavailable;
  PasswordDialog dialog(check.Function());
  QLineEdit* field = ShowAndType(dialog, QStringLiteral("first"));
  ASSERT_NE(field, nullptr);
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Result().has_value(); }, 5000));
  // Lets queued events run before the test checks visibility, the label and the focus.
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.Result()->outcome, PamOutcome::Unavailable);
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), QString::fromUtf8(kDialogNotChecked));
  EXPECT_TRUE(field->isEnabled());
  EXPECT_TRUE(field->hasFocus());
  EXPECT_TRUE(field->text().isEmpty());

  // Another try gets checked; Esc then ends the dialog with no verdict.
  for (const QChar character : QStringLiteral("second")) {
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
  }
  QTest::keyClick(field, Qt::Key_Return);
  // Both conditions are awaited, so the checks below run only after the second attempt has fully
  // finished.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Checking() && field->isEnabled(); }, 5000));
  {
    const std::lock_guard lock(check.mutex);
    EXPECT_EQ(check.given, std::string("second"));
  }
  QTest::keyClick(field, Qt::Key_Escape);
  ASSERT_TRUE(WaitClosed(dialog));
  // Esc closes with no new verdict, and Result keeps the Unavailable outcome from the last check.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  ASSERT_TRUE(dialog.Result().has_value());
  EXPECT_EQ(dialog.Result()->outcome, PamOutcome::Unavailable);
}

TEST_F(PasswordDialogTest, EscAndCancelCheckNothing) {
  for (const bool use_escape : {true, false}) {
    FakeCheck check;
    PasswordDialog dialog(check.Function());
    QLineEdit* field = ShowAndType(dialog, QStringLiteral("typed"));
    ASSERT_NE(field, nullptr);
    if (use_escape) {
      QTest::keyClick(field, Qt::Key_Escape);
    } else {
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    }
    ASSERT_TRUE(WaitClosed(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // No outcome is stored and the fake never records a password, so neither route starts a check.
    EXPECT_FALSE(dialog.Result().has_value());
    const std::lock_guard lock(check.mutex);
    EXPECT_FALSE(check.given.has_value());
  }
}

TEST_F(PasswordDialogTest, StaysUpAndRunsEventsWhileTheCheckRuns) {
  FakeCheck check;
  // The check now waits in its loop until release is set, so the dialog stays in its checking
  // state.
  check.release = false;
  PasswordDialog dialog(check.Function());
  QLineEdit* field = ShowAndType(dialog, QStringLiteral("slow"));
  ASSERT_NE(field, nullptr);
  QTest::keyClick(field, Qt::Key_Return);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  // The timer keeps ticking only if the event loop runs during the check.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));  // the saver's timer goes on
  QTest::keyClick(&dialog, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible()) << "Esc must not end a running check";
  EXPECT_TRUE(dialog.Checking());
  // Releasing the check lets it return the default Accepted outcome, which closes the dialog as
  // accepted.
  check.release = true;
  ASSERT_TRUE(WaitClosed(dialog));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace quarlo
