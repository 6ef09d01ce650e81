// Quarlo.scr under Wine in a private Xvfb, as a Windows user meets it: the full-screen run, its
// input rules, the single instance, the settings file, the password check and the error box.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Harness.h"
#include "SaverRules.h"
#include "WineHarness.h"
#include "XProbe.h"

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = 60s;
const std::string kSettingsSection = "[Screen Saver.Quarlo Screen Saver]\r\n";

// One run's world: an X server, the shared prefix with Wine's own processes started afresh for
// it, and no settings file, registry flag or component left from another test.
class WineSaverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_x.Ok());
    ASSERT_TRUE(fs::exists(Saver())) << Saver() << " is missing: build the windows64 preset first";
    EndWine();
    Clean();
  }
  void TearDown() override {
    EndWine();
    if (m_flag_set) {
      EXPECT_EQ(Tool({"reg", "delete", "HKCU\\Control Panel\\Desktop", "/v",
                      "ScreenSaveUsePassword", "/f"}),
                0);
      EndWine();
    }
    Clean();
  }

  static fs::path Saver() { return WindowsBinDir() / "Quarlo.scr"; }
  static fs::path WindowsDir() { return WinePrefix() / "drive_c" / "windows"; }
  static fs::path SettingsFile() { return WindowsDir() / "QuarloSS.INI"; }
  static fs::path PasswordComponent() { return WindowsDir() / "system32" / "PASSWORD.CPL"; }
  [[nodiscard]] fs::path ComponentLog() const { return m_log.Path() / "component.log"; }

  // Wine's background processes belong to the display they started on: end them between tests.
  static void EndWine() {
    RunCommand({QUARLO_E2E_WINESERVER_PATH, "-k"}, WineEnv());
    RunCommand({QUARLO_E2E_WINESERVER_PATH, "-w"}, WineEnv(), 30s);
  }
  static void Clean() {
    std::error_code error;
    fs::remove(SettingsFile(), error);
    fs::remove(PasswordComponent(), error);
  }

  [[nodiscard]] fs::path ComponentRelease() const { return m_log.Path() / "release"; }

  [[nodiscard]] std::map<std::string, std::string> Env() const {
    // The component is a Windows program: it names files by Wine's drive for the root.
    return WineEnv(
        m_x.Env({{"QUARLO_TEST_COMPONENT_LOG", "Z:" + ComponentLog().string()},
                 {"QUARLO_TEST_COMPONENT_RELEASE", "Z:" + ComponentRelease().string()}}));
  }

  // A password in force, checked by the stand-in component `answer` (confirm, refuse, wait).
  void SetPasswordFlag() {
    m_flag_set = true;
    ASSERT_EQ(Tool({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "ScreenSaveUsePassword",
                    "/t", "REG_DWORD", "/d", "1", "/f"}),
              0);
  }
  static void UseComponent(const std::string& answer) {
    fs::copy_file(WindowsBinDir().parent_path() / "tests" / "components" / answer / "PASSWORD.CPL",
                  PasswordComponent(), fs::copy_options::overwrite_existing);
  }
  [[nodiscard]] std::int64_t Checks() const {
    const std::string log = ReadText(ComponentLog());
    return std::count(log.begin(), log.end(), '\n');
  }

  // Runs a Windows console tool of the prefix (reg) to its end, on the test's display: the Wine
  // processes it starts serve the saver after it.
  [[nodiscard]] int Tool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {QUARLO_E2E_WINE_LOADER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, Env(), 60s).code;
  }

  [[nodiscard]] std::unique_ptr<Process> Start(const std::vector<std::string>& args = {"/s"}) {
    return std::make_unique<Process>(WineCommand(Saver(), args), Env());
  }

  [[nodiscard]] std::uint32_t SaverWindow() const {
    const auto windows = m_x.Windows("Form1");
    return windows.size() == 1 ? windows.front() : 0;
  }

  // The saver window is up and juggles.
  void WaitUntilRunning(Process& process) {
    ASSERT_TRUE(WaitUntil([&] { return SaverWindow() != 0 || !process.Running(); }, kPatience))
        << "no saver window";
    ASSERT_TRUE(process.Running()) << "ended with " << process.Wait(0s).value_or(-1);
    ASSERT_TRUE(WaitUntil(
        [&] {
          const Image image = m_x.Grab();
          return image.Lit(0, 0, image.width, image.height) > 0;
        },
        kPatience))
        << "nothing drawn";
  }

  // Waits until the screen has changed `count` times: the saver has gone round its message loop
  // that often, so the input sent before has been handled.
  bool WaitForFrames(int count) {
    Image last = m_x.Grab();
    for (int i = 0; i < count; ++i) {
      const bool changed = WaitUntil(
          [&] {
            Image now = m_x.Grab();
            if (now.pixels == last.pixels) return false;
            last = std::move(now);
            return true;
          },
          kPatience);
      if (!changed) return false;
    }
    return true;
  }

  void SaveScreenshot(const Image& image, const std::string& name) const {
    const fs::path folder = BuildDir() / "tests" / "screenshots";
    fs::create_directories(folder);
    EXPECT_TRUE(image.SavePng(folder / (name + ".png")));
  }

  XServer m_x;
  TempDir m_log;
  bool m_flag_set = false;  // the password flag, which TearDown removes again
};

// The input rules of the Linux saver's table.
class WineSaverRuleRun : public WineSaverRun,
                         public SaverUnderTest,
                         public ::testing::WithParamInterface<SaverRule> {
 protected:
  [[nodiscard]] const XServer& Display() const override { return m_x; }
  [[nodiscard]] std::unique_ptr<Process> StartRun() override { return Start(); }
  void WaitUntilRunning(Process& process) override { WineSaverRun::WaitUntilRunning(process); }
  bool WaitForFrames(int count) override { return WineSaverRun::WaitForFrames(count); }
};

TEST_P(WineSaverRuleRun, Holds) { DriveSaverRule(GetParam(), *this); }

INSTANTIATE_TEST_SUITE_P(InputRules, WineSaverRuleRun, ::testing::ValuesIn(SaverRules()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(WineSaverRun, DrawsCubesOnlyInsideTheImageColumns) {
  const auto process = Start();
  WaitUntilRunning(*process);
  ASSERT_TRUE(WaitForFrames(28));  // about a second of juggling
  const Image image = m_x.Grab();
  SaveScreenshot(image, "wine-saver-run");
  const auto [first, last] = image.LitColumns();
  EXPECT_GE(first, 327);
  EXPECT_LE(last, 696);
  EXPECT_GT(image.Lit(327, 0, 697, 768), 1000);
  EXPECT_LT(image.Lit(327, 0, 697, 768), 6 * 2000);  // one frame, no trails
  EXPECT_LE(image.DistinctColours(), 18U);           // three flat faces a cube at most
  EXPECT_TRUE(process->Running());
}

TEST_F(WineSaverRun, SecondInstanceEndsAtOnce) {
  const auto first = Start();
  WaitUntilRunning(*first);
  const auto second = Start();
  EXPECT_EQ(second->Wait(kPatience), 0);
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(m_x.Windows("Form1").size(), 1U);
}

TEST_F(WineSaverRun, TwelveWireFramesFromTheSettingsFile) {
  std::ofstream(SettingsFile(), std::ios::binary)
      << kSettingsSection + "NumCubes1=12\r\nRendered1=0\r\n";
  const std::optional<FrameColumns> frame =
      RenderedFrameColumns({"--cubes", "12", "--wireframe", "--screen", "1024x768"});
  ASSERT_TRUE(frame);

  const auto process = Start();
  WaitUntilRunning(*process);
  // Wire-frames have one colour each; shaded solids show several shades per cube.
  Image image;
  ASSERT_TRUE(WaitUntil(
      [&] {
        image = m_x.Grab();
        return image.DistinctColours() > 6;
      },
      kPatience))
      << "fewer than seven cubes in sight";
  SaveScreenshot(image, "wine-saver-twelve-wire-frames");
  EXPECT_LE(image.DistinctColours(), 12U);
  const auto [first, last] = image.LitColumns();
  EXPECT_GE(first, frame->left);
  EXPECT_LT(last, frame->right);
}

TEST_F(WineSaverRun, APasswordInForceEndsTheRunOnlyWhenTheComponentConfirms) {
  ASSERT_NO_FATAL_FAILURE(SetPasswordFlag());
  UseComponent("refuse");
  const auto process = Start();
  WaitUntilRunning(*process);
  ASSERT_TRUE(m_x.XDoTool({"key", "a"}));
  ASSERT_TRUE(WaitUntil([&] { return ReadText(ComponentLog()).size() > 0; }, kPatience));
  ASSERT_TRUE(WaitForFrames(5));
  EXPECT_TRUE(process->Running()) << "a refused password ended the run";
  EXPECT_EQ(ReadText(ComponentLog()), "VerifyScreenSavePwd owner=window\n");

  // The component is loaded for each check: the next one finds the one that confirms.
  UseComponent("confirm");
  ASSERT_TRUE(m_x.XDoTool({"key", "b"}));
  EXPECT_EQ(process->Wait(kPatience), 0);
  EXPECT_EQ(ReadText(ComponentLog()),
            "VerifyScreenSavePwd owner=window\nVerifyScreenSavePwd owner=window\n");
}

// While the check's dialog is open, keys, moves and a close request are the dialog's: no second
// check starts inside the first, and each check finds the cursor's counter where the last left it.
TEST_F(WineSaverRun, OneCheckAtATimeWhateverArrivesWhileItsDialogIsOpen) {
  ASSERT_NO_FATAL_FAILURE(SetPasswordFlag());
  UseComponent("wait");
  const auto process = Start();
  WaitUntilRunning(*process);
  const std::string kCheck = "VerifyScreenSavePwd owner=window cursor=0\n";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(m_x.XDoTool({"key", round == 1 ? "a" : "c"}));
    ASSERT_TRUE(WaitUntil([&] { return Checks() == round; }, kPatience));
    ASSERT_TRUE(m_x.XDoTool({"key", "b"}));
    ASSERT_TRUE(m_x.XDoTool({"mousemove", "600", "600"}));
    ASSERT_TRUE(m_x.XDoTool({"mousemove", "300", "200"}));
    ASSERT_TRUE(SendCloseRequest(m_x.Display(), SaverWindow()));
    ASSERT_TRUE(WaitForFrames(5));
    EXPECT_EQ(Checks(), round) << ReadText(ComponentLog());
    std::ofstream(ComponentRelease()) << "";
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(ComponentRelease()); }, kPatience));
    ASSERT_TRUE(WaitForFrames(5));
    ASSERT_TRUE(process->Running());
  }
  EXPECT_EQ(ReadText(ComponentLog()), kCheck + kCheck);
  UseComponent("confirm");
  ASSERT_TRUE(m_x.XDoTool({"key", "d"}));
  EXPECT_EQ(process->Wait(kPatience), 0);
  EXPECT_EQ(CursorVisible(m_x.Display()), true);
}

// The Windows key or Alt+Tab puts another program in front: once the run has settled that is
// input, and the password check decides, as for a key.
TEST_F(WineSaverRun, AnotherProgramInFrontIsInputOnceTheRunHasSettled) {
  ASSERT_NO_FATAL_FAILURE(SetPasswordFlag());
  UseComponent("refuse");
  const auto process = Start();
  WaitUntilRunning(*process);
  ASSERT_TRUE(WaitForFrames(40));  // past the start's own changes of the foreground
  ASSERT_EQ(Checks(), 0);
  // Another Windows program that comes to the front as it starts (X focus alone says nothing to
  // Wine here: with no window manager the focus follows the pointer).
  const auto other = std::make_unique<Process>(WineCommand("notepad"), Env());
  ASSERT_TRUE(WaitUntil([&] { return Checks() == 1; }, kPatience));
  ASSERT_TRUE(WaitForFrames(5));
  EXPECT_TRUE(process->Running()) << "a refused password ended the run";
  EXPECT_EQ(Checks(), 1);

  // The refused check took the foreground back; the next program in front, with the password
  // that the check confirms, ends the run.
  UseComponent("confirm");
  const auto another = std::make_unique<Process>(WineCommand("notepad"), Env());
  EXPECT_EQ(process->Wait(kPatience), 0);
  EXPECT_EQ(Checks(), 2);
}

TEST_F(WineSaverRun, AHandleThatIsNoNumberGivesTheErrorBoxAndExitCodeOne) {
  const auto process = Start({"/p", "12ab"});
  std::vector<std::uint32_t> boxes;
  ASSERT_TRUE(WaitUntil(
      [&] {
        boxes = m_x.Windows("Application Error");
        return !boxes.empty() || !process->Running();
      },
      kPatience))
      << "no error box";
  ASSERT_EQ(boxes.size(), 1U) << "exit code " << process->Wait(0s).value_or(-1);
  SaveScreenshot(m_x.Grab(), "wine-application-error");
  EXPECT_TRUE(process->Running());
  ASSERT_TRUE(m_x.XDoTool({"windowfocus", "--sync", std::to_string(boxes.front())}));
  ASSERT_TRUE(m_x.XDoTool({"key", "Return"}));
  EXPECT_EQ(process->Wait(kPatience), 1);
}

}  // namespace
}  // namespace quarlo::e2e
