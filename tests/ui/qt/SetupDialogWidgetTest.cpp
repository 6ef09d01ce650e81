// The setup dialog's Qt form on the offscreen platform: its layout, keys, buttons and error box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApplication.h"
#include "ui/TempConfigHome.h"
#include "ui/qt/SetupDialogWidget.h"

namespace quarlo {
namespace {

// Registering at static initialization makes gtest, which takes ownership, set up the offscreen
// application before any test creates a widget.
testing::Environment* const kQtEnvironment =
    testing::AddGlobalTestEnvironment(new OffscreenApplication);

class SetupDialogTest : public testing::Test {
 protected:
  // Shows the dialog and waits for its first activation.
  void Show(Form2Dialog& dialog) {
    // The test waits for activation because the settings load there; until then the controls still
    // show the defaults.
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }

  TempConfigHome m_config;
  Scene m_scene;
};

// Multiplies a design coordinate by the dialog's layout scale and rounds it, as the expected
// geometry is written in design units.
int Scaled(int design, qreal scale) { return qRound(design * scale); }

// Before any activation the dialog has a fixed size (minimum equals maximum), a spin range of
// 1..1000, and shows the defaults of 6 shaded cubes.
TEST_F(SetupDialogTest, FormIsTheDesignScaledWithItsTextsAndButtons) {
  Form2Dialog dialog(m_scene);
  const qreal s = dialog.LayoutScale();
  EXPECT_EQ(dialog.size(), QSize(Scaled(264, s), Scaled(137, s)));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_EQ(dialog.GroupBox1->geometry(),
            QRect(Scaled(8, s), Scaled(8, s), Scaled(121, s), Scaled(81, s)));
  EXPECT_EQ(dialog.BitBtn2->geometry().topLeft(), QPoint(Scaled(144, s), Scaled(104, s)));
  EXPECT_EQ(dialog.windowTitle(), "Quarlo Setup");
  EXPECT_EQ(dialog.GroupBox1->title(), "Number of cubes");
  EXPECT_EQ(dialog.GroupBox2->title(), "Cube type");
  EXPECT_EQ(dialog.RadioButton1->text(), "Wire-frame");
  EXPECT_EQ(dialog.RadioButton2->text(), "Rendered");
  EXPECT_EQ(dialog.BitBtn1->text(), "OK");
  EXPECT_EQ(dialog.BitBtn2->text(), "Cancel");
  EXPECT_FALSE(dialog.BitBtn1->icon().isNull());
  EXPECT_FALSE(dialog.BitBtn2->icon().isNull());
  EXPECT_TRUE(dialog.BitBtn1->isDefault());
  EXPECT_EQ(dialog.SpinEdit1->parentWidget(), dialog.GroupBox1);
  EXPECT_EQ(dialog.RadioButton1->parentWidget(), dialog.GroupBox2);
  EXPECT_EQ(dialog.RadioButton2->parentWidget(), dialog.GroupBox2);
  EXPECT_EQ(dialog.SpinEdit1->minimum(), 1);
  EXPECT_EQ(dialog.SpinEdit1->maximum(), 1000);
  EXPECT_EQ(dialog.SpinEdit1->text(), "6");
  EXPECT_TRUE(dialog.RadioButton2->isChecked());
  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // Texts in the platform's font are not cut off.
  for (QWidget* control :
       std::vector<QWidget*>{dialog.SpinEdit1, dialog.RadioButton1, dialog.RadioButton2}) {
    // Each control must be at least as wide as its size hint and must end inside its parent, so
    // its text fits in the platform's font.
    EXPECT_GE(control->width(), control->sizeHint().width()) << control->metaObject()->className();
    EXPECT_LE(control->geometry().right(), control->parentWidget()->width());
  }
}

// Walks the focus chain once round from SpinEdit1 and keeps only the five controls, so the group
// boxes and the spin box's inner editor don't count.
TEST_F(SetupDialogTest, TabGoesFromTheFieldToOkCancelAndTheCubeType) {
  Form2Dialog dialog(m_scene);
  const std::vector<QWidget*> order = {dialog.SpinEdit1, dialog.BitBtn1, dialog.BitBtn2,
                                       dialog.RadioButton1, dialog.RadioButton2};
  std::vector<QWidget*> seen;
  QWidget* widget = dialog.SpinEdit1;
  do {
    if (std::find(order.begin(), order.end(), widget) != order.end()) seen.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != dialog.SpinEdit1);
  EXPECT_EQ(seen, order);
}

TEST_F(SetupDialogTest, TabEntersTheCubeTypeAtTheChoiceAndTheArrowsMoveIt) {
  const struct {
    const char* loaded;
    Qt::Key arrow;
    const char* saved;
  } kRows[] = {
      {"Rendered1=1\r\n", Qt::Key_Up, "Rendered1=0\r\n"},
      {"Rendered1=0\r\n", Qt::Key_Down, "Rendered1=1\r\n"},
      {"Rendered1=1\r\n", Qt::Key_Left, "Rendered1=0\r\n"},
      {"Rendered1=0\r\n", Qt::Key_Right, "Rendered1=1\r\n"},
      // Round the group at either end.
      {"Rendered1=1\r\n", Qt::Key_Down, "Rendered1=0\r\n"},
      {"Rendered1=0\r\n", Qt::Key_Up, "Rendered1=1\r\n"},
  };
  // Each row gets its own folder and dialog, so the first activation loads that row's Rendered1.
  for (const auto& row : kRows) {
    SCOPED_TRACE(::testing::Message() << row.loaded << " key " << row.arrow);
    TempConfigHome config;
    config.Put(kSettingsHeader + "NumCubes1=6\r\n" + row.loaded);
    Scene scene;
    Form2Dialog dialog(scene);
    Show(dialog);
    QRadioButton* checked =
        dialog.RadioButton2->isChecked() ? dialog.RadioButton2 : dialog.RadioButton1;
    QRadioButton* other =
        checked == dialog.RadioButton2 ? dialog.RadioButton1 : dialog.RadioButton2;
    // Three tabs from the field pass OK and Cancel and enter the group at the checked button, not
    // at the first one.
    for (int tab = 0; tab < 3; ++tab) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), checked);
    // Any arrow moves both the focus and the check to the other button, wrapping at either end.
    QTest::keyClick(QApplication::focusWidget(), row.arrow);
    EXPECT_EQ(QApplication::focusWidget(), other);
    EXPECT_TRUE(other->isChecked());
    // Tab leaves the group from the new choice, and comes back to it.
    for (int tab = 0; tab < 4; ++tab) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), other);
    // Return on a radio button triggers the default OK button, so the new choice is saved with
    // NumCubes1 still 6.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(config.Get(), kSettingsHeader + "NumCubes1=6\r\n" + row.saved);
  }
}

TEST_F(SetupDialogTest, RadioButtonsExcludeEachOther) {
  Form2Dialog dialog(m_scene);
  dialog.RadioButton1->setChecked(true);
  EXPECT_FALSE(dialog.RadioButton2->isChecked());
}

// Loading clamps 5000 to 1000 and selects the field's text, so the typed "33" replaces it; a later
// activation event must not load again.
TEST_F(SetupDialogTest, FirstActivationLoadsOnceAndKeepsTheUsersEdits) {
  m_config.Put(kSettingsHeader + "NumCubes1=5000\r\nRendered1=0\r\n");
  Form2Dialog dialog(m_scene);
  Show(dialog);
  EXPECT_EQ(dialog.SpinEdit1->text(), "1000");
  EXPECT_TRUE(dialog.RadioButton1->isChecked());
  EXPECT_EQ(dialog.SpinEdit1->findChild<QLineEdit*>()->selectedText(),
            "1000");  // typing replaces it

  QTest::keyClicks(dialog.SpinEdit1, "33");
  dialog.RadioButton2->setChecked(true);
  QEvent activate(QEvent::WindowActivate);
  // sendEvent delivers the event at once, so the checks that follow see its effect.
  QApplication::sendEvent(&dialog, &activate);
  EXPECT_EQ(dialog.SpinEdit1->text(), "33");
  EXPECT_TRUE(dialog.RadioButton2->isChecked());
}

// Delete clears the selected value first; "1a2" saves 12, so the field drops the letter; Return in
// the field and a mouse click on OK both save and hide the dialog.
TEST_F(SetupDialogTest, OkTakesTheTypedTextHoweverItIsPressed) {
  struct Case {
    const char* keys;
    bool with_mouse;
    const char* saved;
  };
  const std::vector<Case> cases = {
      {"2000", false, "NumCubes1=1000\r\n"}, {"2000", true, "NumCubes1=1000\r\n"},
      {"", false, "NumCubes1=1\r\n"},        {"-", true, "NumCubes1=1\r\n"},
      {"+", false, "NumCubes1=1\r\n"},       {"1a2", false, "NumCubes1=12\r\n"},
      {"42", true, "NumCubes1=42\r\n"},
  };
  for (const Case& c : cases) {
    TempConfigHome config;
    Scene scene;
    Form2Dialog dialog(scene);
    Show(dialog);
    QTest::keyClick(dialog.SpinEdit1, Qt::Key_Delete);  // the shown value is selected
    QTest::keyClicks(dialog.SpinEdit1, c.keys);
    if (c.with_mouse) {
      QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    } else {
      QTest::keyClick(dialog.SpinEdit1, Qt::Key_Return);
    }
    // Rendered1=1 because shading is left at its default.
    EXPECT_EQ(config.Get(), kSettingsHeader + c.saved + "Rendered1=1\r\n") << c.keys;
    EXPECT_FALSE(dialog.isVisible()) << c.keys;
  }
}

TEST_F(SetupDialogTest, WireFrameAndOkStoresRenderedZero) {
  Form2Dialog dialog(m_scene);
  Show(dialog);
  QTest::mouseClick(dialog.RadioButton1, Qt::LeftButton);
  QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
  EXPECT_EQ(m_config.Get(), kSettingsHeader + "NumCubes1=6\r\nRendered1=0\r\n");
}

// Escape, Cancel and the close box each hide the dialog after "12" was typed, and no settings file
// is ever created.
TEST_F(SetupDialogTest, EscCancelAndCloseBoxSaveNothing) {
  const std::vector<std::function<void(Form2Dialog&)>> closers = {
      [](Form2Dialog& dialog) { QTest::keyClick(dialog.SpinEdit1, Qt::Key_Escape); },
      [](Form2Dialog& dialog) { QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton); },
      [](Form2Dialog& dialog) { dialog.close(); },
  };
  for (std::size_t i = 0; i < closers.size(); ++i) {
    TempConfigHome config;
    Scene scene;
    Form2Dialog dialog(scene);
    Show(dialog);
    QTest::keyClicks(dialog.SpinEdit1, "12");
    closers[i](dialog);
    EXPECT_FALSE(dialog.isVisible()) << i;
    EXPECT_EQ(config.Get(), std::nullopt) << i;
  }
}

// The error box is modal, so the click on OK does not return until the box closes; a 10 ms timer
// looks for it, records its title, text and icon, and accepts it.
TEST_F(SetupDialogTest, FailedSaveShowsAnErrorBoxAndTheDialogStaysOpen) {
  m_config.BlockFile();
  Form2Dialog dialog(m_scene);
  Show(dialog);
  QTest::keyClicks(dialog.SpinEdit1, "2000");
  QTest::mouseClick(dialog.RadioButton1, Qt::LeftButton);

  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      box->accept();
    }
  });
  poll.start(10);
  QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
  poll.stop();

  EXPECT_EQ(title, "Quarlo Setup");
  EXPECT_EQ(text, "Unable to write to QuarloSS.INI");
  EXPECT_EQ(icon, QMessageBox::Critical);
  // The dialog stays open and shows the clamped 1000, and the scene already holds the values
  // stored before the save failed.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.SpinEdit1->text(), "1000");
  EXPECT_TRUE(dialog.RadioButton1->isChecked());
  EXPECT_EQ(m_scene.NumCubes, 1000);
  EXPECT_FALSE(m_scene.Rendered);
}

}  // namespace
}  // namespace quarlo
