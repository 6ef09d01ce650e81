// TForm2's rules over a recording host: the number field's value, the first activation, OK and
// Cancel.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TempConfigHome.h"
#include "platform/IniFile.h"
#include "ui/SetupForm.h"

namespace quarlo {
namespace {

// An optional sign followed by digits is read and clamped to 1..1000, even when the value is too
// big for 32 bits; anything else, including empty text, a lone sign, trailing text or two signs,
// gives 1.
TEST(SpinEditValue, IsTheTypedIntegerInRangeAndOneForAnythingElse) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"6", 6},   {"1", 1},   {"1000", 1000}, {"2000", 1000}, {"99999999999", 1000},
      {"+7", 7},  {"007", 7}, {"0", 1},       {"-5", 1},      {"-99999999999", 1},
      {"", 1},    {"-", 1},   {"+", 1},       {"abc", 1},     {"12abc", 1},
      {"1+2", 1}, {"--3", 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(SpinEditValue(text), value) << text;
}

// The controls as TForm2 sees them; counts what it changes.
struct FakeHost : TForm2Host {
  std::string text = "6";
  bool radio1 = false;
  bool radio2 = true;
  int changes = 0;
  int closes = 0;

  [[nodiscard]] std::string SpinEdit1Text() const override { return text; }
  void SetSpinEdit1Value(std::int32_t value) override {
    text = std::to_string(value);
    ++changes;
  }
  [[nodiscard]] bool RadioButton2Checked() const override { return radio2; }
  void SetRadioButton1Checked(bool checked) override {
    radio1 = checked;
    ++changes;
  }
  void SetRadioButton2Checked(bool checked) override {
    radio2 = checked;
    ++changes;
  }
  void Close() override { ++closes; }
};

// m_form is declared last, so its scene and host are already constructed when it takes references
// to them.
class SetupFormTest : public testing::Test {
 protected:
  TempConfigHome m_config;
  Scene m_scene;  // the start-up defaults: 6 cubes, shaded
  FakeHost m_host;
  TForm2 m_form{m_scene, m_host};
};

// Each case needs its own folder and form, because only the first activation loads; the text
// starts as "?" so a missing write would show; Rendered1=5 shows as shaded.
TEST_F(SetupFormTest, FirstActivationShowsTheSettingsInRange) {
  struct Case {
    std::optional<std::string> file;
    std::string text;
    bool rendered;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "6", true},
      {kSettingsHeader + "NumCubes1=12\r\n", "12", true},
      {kSettingsHeader + "NumCubes1=5000\r\nRendered1=0\r\n", "1000", false},
      {kSettingsHeader + "NumCubes1=0\r\n", "1", true},
      {kSettingsHeader + "NumCubes1=-4\r\nRendered1=5\r\n", "1", true},
  };
  for (const Case& c : cases) {
    TempConfigHome config;
    if (c.file) config.Put(*c.file);
    Scene scene;
    FakeHost host;
    host.text = "?";
    TForm2 form(scene, host);
    form.FormCreate();
    form.FormActivate();
    EXPECT_EQ(host.text, c.text) << c.text;
    EXPECT_EQ(host.radio2, c.rendered) << c.text;
    EXPECT_EQ(host.radio1, !c.rendered) << c.text;
    EXPECT_FALSE(form.FirstActivate);
  }
}

// A second activation, after the file has changed to 12, makes no setter calls and leaves the
// user's 77 in place.
TEST_F(SetupFormTest, LaterActivationsKeepWhatTheUserEntered) {
  m_form.FormCreate();
  m_form.FormActivate();
  m_host.text = "77";
  m_host.radio2 = false;
  m_config.Put(kSettingsHeader + "NumCubes1=12\r\n");
  const int changes = m_host.changes;
  m_form.FormActivate();
  EXPECT_EQ(m_host.changes, changes);
  EXPECT_EQ(m_host.text, "77");
}

// OK reads the text through the SpinEditValue rule (2000 gives 1000, "" and "-" give 1) and
// Rendered from RadioButton2, saves both lines and closes once.
TEST_F(SetupFormTest, OkStoresTheControlsSavesAndCloses) {
  struct Case {
    std::string text;
    bool rendered;
    std::string saved;
  };
  const std::vector<Case> cases = {
      {"2000", true, "NumCubes1=1000\r\nRendered1=1\r\n"},
      {"42", false, "NumCubes1=42\r\nRendered1=0\r\n"},
      {"", true, "NumCubes1=1\r\nRendered1=1\r\n"},
      {"-", false, "NumCubes1=1\r\nRendered1=0\r\n"},
  };
  for (const Case& c : cases) {
    TempConfigHome config;
    Scene scene;
    FakeHost host;
    TForm2 form(scene, host);
    form.FormCreate();
    form.FormActivate();
    host.text = c.text;
    host.radio2 = c.rendered;
    form.BitBtn1Click();
    EXPECT_EQ(config.Get(), kSettingsHeader + c.saved) << c.text;
    EXPECT_EQ(host.closes, 1) << c.text;
  }
}

// The scene already holds the clamped 1000 and wire frames when the save throws, so the controls
// are stored before the save, and Close is never reached.
TEST_F(SetupFormTest, FailedSaveRaisesBeforeCloseWithTheUserValuesInMemory) {
  m_config.BlockFile();
  m_form.FormCreate();
  m_form.FormActivate();
  m_host.text = "2000";
  m_host.radio2 = false;
  try {
    m_form.BitBtn1Click();
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& error) {
    EXPECT_STREQ(error.what(), "Unable to write to QuarloSS.INI");
  }
  EXPECT_EQ(m_host.closes, 0);
  EXPECT_EQ(m_scene.NumCubes, 1000);
  EXPECT_FALSE(m_scene.Rendered);
}

// Cancel closes without writing, and the scene keeps the 12 loaded at activation rather than the
// 99 that was typed.
TEST_F(SetupFormTest, CancelClosesAndLeavesTheFileAlone) {
  const std::string before = kSettingsHeader + "NumCubes1=12\r\n";
  m_config.Put(before);
  m_form.FormCreate();
  m_form.FormActivate();
  m_host.text = "99";
  m_form.BitBtn2Click();
  EXPECT_EQ(m_host.closes, 1);
  EXPECT_EQ(m_config.Get(), before);
  EXPECT_EQ(m_scene.NumCubes, 12);
}

}  // namespace
}  // namespace quarlo
