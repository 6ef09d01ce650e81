// The full-screen run as a user meets it: quarlo /s on a private X server, copied into a tree of
// its own whose component folder holds a stand-in PASSWORD.CPL when a test asks for one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "Harness.h"
#include "SaverRules.h"
#include "XProbe.h"

#ifndef QUARLO_COMPONENT_RELPATH
#error "QUARLO_COMPONENT_RELPATH must name the component folder relative to the executable's"
#endif
#ifndef QUARLO_TEST_COMPONENTS_DIR
#error "QUARLO_TEST_COMPONENTS_DIR must name the folder of the test password components"
#endif

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = 30s;
// Six 33-pixel cubes at 1024 x 768 cover at most about 1900 pixels each, whatever their turn.
constexpr std::int64_t kMostLitBySixCubes = 6 * 2000;
const std::string kSettingsSection = "[Screen Saver.Quarlo Screen Saver]\r\n";
const std::string kPasswordInForce =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
    "\"ScreenSaveUsePassword\"=dword:00000001\r\n";

std::int64_t Lines(const fs::path& file) {
  const std::string text = ReadText(file);
  return std::count(text.begin(), text.end(), '\n');
}

// One run's world: an X server, the program in a tree of its own, private configuration and
// runtime folders, and the log the stand-in components write.
class SaverRun : public ::testing::Test {
 protected:
  explicit SaverRun(std::int32_t width = 1024, std::int32_t height = 768) : m_x(width, height) {}

  void SetUp() override {
    ASSERT_TRUE(m_x.Ok());
    fs::create_directories(m_tree.Path() / "bin");
    fs::copy_file(BinDir() / "quarlo", Program());
    fs::create_directories(ComponentFolder());
    fs::create_directories(m_config.Path() / "quarlo");
  }

  [[nodiscard]] fs::path Program() const { return m_tree.Path() / "bin" / "quarlo"; }
  [[nodiscard]] fs::path ComponentFolder() const {
    return m_tree.Path() / "bin" / QUARLO_COMPONENT_RELPATH;
  }
  [[nodiscard]] fs::path ComponentLog() const { return m_runtime.Path() / "component.log"; }

  // kind: "true", "false", "throw" or "noentry".
  // With the lock program beside it, which a password in force hands over to.
  void InstallComponent(const std::string& kind) const {
    fs::copy_file(fs::path(QUARLO_TEST_COMPONENTS_DIR) / kind / "PASSWORD.CPL",
                  ComponentFolder() / "PASSWORD.CPL");
    fs::copy_file(BinDir() / QUARLO_COMPONENT_RELPATH / "quarlo-lock",
                  ComponentFolder() / "quarlo-lock");
  }
  void WriteConfig(const std::string& name, const std::string& text) const {
    std::ofstream(m_config.Path() / "quarlo" / name, std::ios::binary) << text;
  }

  [[nodiscard]] std::map<std::string, std::string> Env(
      std::map<std::string, std::string> more = {}) const {
    more["XDG_CONFIG_HOME"] = m_config.Path().string();
    more["XDG_RUNTIME_DIR"] = m_runtime.Path().string();
    more["QUARLO_TEST_COMPONENT_LOG"] = ComponentLog().string();
    return m_x.Env(std::move(more));
  }

  [[nodiscard]] std::unique_ptr<Process> Start(std::map<std::string, std::string> more = {}) {
    return std::make_unique<Process>(std::vector<std::string>{Program().string(), "/s"},
                                     Env(std::move(more)));
  }

  [[nodiscard]] std::uint32_t SaverWindow() const {
    const auto windows = m_x.Windows("Form1");
    return windows.size() == 1 ? windows.front() : 0;
  }

  [[nodiscard]] std::uint32_t FocusWindow() const {
    const CommandResult result = RunCommand({"xdotool", "getwindowfocus"}, m_x.Env());
    return result.code == 0 ? static_cast<std::uint32_t>(std::stoul(result.out)) : 0;
  }

  [[nodiscard]] bool CursorBlank() const { return CursorVisible(m_x.Display()) == false; }

  // The saver window is up, has the keyboard, juggles and has blanked the cursor.
  void WaitUntilRunning(Process& process) {
    ASSERT_TRUE(WaitUntil([&] { return SaverWindow() != 0 || !process.Running(); }, kPatience))
        << "no saver window";
    ASSERT_TRUE(process.Running()) << process.Stderr();
    // With a password in force the lock holds the keyboard and passes it on.
    ASSERT_TRUE(WaitUntil(
        [&] { return FocusWindow() == SaverWindow() || KeyboardHeldByAnother(m_x.Display()); },
        kPatience))
        << "the saver window has no keyboard";
    ASSERT_TRUE(WaitUntil(
        [&] {
          const Image image = m_x.Grab();
          return image.Lit(0, 0, image.width, image.height) > 0;
        },
        kPatience))
        << "nothing drawn";
    ASSERT_TRUE(WaitUntil([&] { return CursorBlank(); }, kPatience)) << "the cursor shows";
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

  // Saves a picture of the run beside the test programs, for a person to look at.
  void SaveScreenshot(const Image& image, const std::string& name) const {
    const fs::path folder = BuildDir() / "tests" / "screenshots";
    fs::create_directories(folder);
    EXPECT_TRUE(image.SavePng(folder / (name + ".png")));
  }

  XServer m_x;
  TempDir m_tree;
  TempDir m_config;
  TempDir m_runtime;
};

// The input rules that Quarlo.scr under Wine keeps too.
class SaverRuleRun : public SaverRun,
                     public SaverUnderTest,
                     public ::testing::WithParamInterface<SaverRule> {
 protected:
  [[nodiscard]] const XServer& Display() const override { return m_x; }
  [[nodiscard]] std::unique_ptr<Process> StartRun() override { return Start(); }
  void WaitUntilRunning(Process& process) override { SaverRun::WaitUntilRunning(process); }
  bool WaitForFrames(int count) override { return SaverRun::WaitForFrames(count); }
};

TEST_P(SaverRuleRun, Holds) { DriveSaverRule(GetParam(), *this); }

INSTANTIATE_TEST_SUITE_P(InputRules, SaverRuleRun, ::testing::ValuesIn(SaverRules()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SaverRun, DrawsCubesOnlyInsideTheImageColumns) {
  const auto process = Start();
  WaitUntilRunning(*process);
  ASSERT_TRUE(WaitForFrames(28));  // about a second of juggling
  const Image image = m_x.Grab();
  SaveScreenshot(image, "saver-run");
  const auto [first, last] = image.LitColumns();
  EXPECT_GE(first, 327);
  EXPECT_LE(last, 696);
  EXPECT_GT(image.Lit(327, 0, 697, 768), 1000);
  EXPECT_LT(image.Lit(327, 0, 697, 768), kMostLitBySixCubes);  // one frame, no trails
  EXPECT_LE(image.DistinctColours(), 18U);  // three flat faces a cube at most: nothing blurred
  EXPECT_TRUE(process->Running());
}

TEST_F(SaverRun, SecondInstanceEndsAtOnce) {
  const auto first = Start();
  WaitUntilRunning(*first);
  const auto second = Start();
  EXPECT_EQ(second->Wait(kPatience), 0);
  EXPECT_EQ(second->Stderr(), "");
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(m_x.Windows("Form1").size(), 1U);
}

TEST_F(SaverRun, TwelveWireFramesFromTheSettings) {
  WriteConfig("QuarloSS.INI", kSettingsSection + "NumCubes1=12\r\nRendered1=0\r\n");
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
  SaveScreenshot(image, "saver-twelve-wire-frames");
  EXPECT_LE(image.DistinctColours(), 12U);
  const auto [first, last] = image.LitColumns();
  EXPECT_GE(first, frame->left);
  EXPECT_LT(last, frame->right);
}

TEST_F(SaverRun, NoDisplayIsAOneLineErrorWithExitCodeOne) {
  Process process({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                   Program().string(), "/s"},
                  {{"XDG_CONFIG_HOME", m_config.Path().string()},
                   {"XDG_RUNTIME_DIR", m_runtime.Path().string()}});
  EXPECT_EQ(process.Wait(kPatience), 1);
  const std::string err = process.Stderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(SaverRun, RefusedPasswordLetsTheRunGoOnWithTheCursorHidden) {
  WriteConfig("user.reg", kPasswordInForce);
  InstallComponent("false");
  const auto process = Start();
  WaitUntilRunning(*process);
  const std::uint32_t window = SaverWindow();

  ASSERT_TRUE(m_x.XDoTool({"key", "a"}));
  ASSERT_TRUE(WaitUntil([&] { return Lines(ComponentLog()) == 1; }, kPatience));
  EXPECT_EQ(ReadText(ComponentLog()), std::to_string(window) + "\n");  // the dialog's owner
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_TRUE(process->Running());
  EXPECT_TRUE(CursorBlank());

  // The next key checks again at once; the juggle goes on.
  ASSERT_TRUE(m_x.XDoTool({"key", "b"}));
  ASSERT_TRUE(WaitUntil([&] { return Lines(ComponentLog()) == 2; }, kPatience));
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_TRUE(process->Running());
  EXPECT_TRUE(CursorBlank());
}

TEST_F(SaverRun, ConfirmedPasswordEndsTheRun) {
  WriteConfig("user.reg", kPasswordInForce);
  InstallComponent("true");
  const auto process = Start();
  WaitUntilRunning(*process);
  ASSERT_TRUE(m_x.XDoTool({"key", "a"}));
  EXPECT_EQ(process->Wait(kPatience), 0);
  EXPECT_EQ(Lines(ComponentLog()), 1);
  EXPECT_EQ(CursorVisible(m_x.Display()), true);
}

TEST_F(SaverRun, AComponentThatFailsKeepsALockedRunLocked) {
  WriteConfig("user.reg", kPasswordInForce);
  InstallComponent("throw");
  const auto process = Start();
  WaitUntilRunning(*process);
  ASSERT_TRUE(m_x.XDoTool({"key", "a"}));
  ASSERT_TRUE(WaitUntil([&] { return Lines(ComponentLog()) == 1; }, kPatience));
  ASSERT_TRUE(WaitForFrames(3));
  EXPECT_TRUE(process->Running());
  EXPECT_TRUE(KeyboardHeldByAnother(m_x.Display()));
}

TEST_F(SaverRun, ScaledToolkitStillPutsOneBitmapPixelOnOneScreenPixel) {
  for (const char* factor : {"2", "1.5"}) {
    SCOPED_TRACE(factor);
    const auto process = Start({{"QT_SCALE_FACTOR", factor}});
    WaitUntilRunning(*process);
    ASSERT_TRUE(WaitForFrames(28));
    const Image image = m_x.Grab();
    SaveScreenshot(image, std::string("saver-scale-") + factor);
    const auto [first, last] = image.LitColumns();
    EXPECT_GE(first, 327);
    EXPECT_LE(last, 696);
    EXPECT_GT(image.Lit(327, 0, 697, 768), 1000);
    EXPECT_LT(image.Lit(327, 0, 697, 768), kMostLitBySixCubes);
    EXPECT_LE(image.DistinctColours(), 18U);  // copied, not scaled
    ASSERT_TRUE(m_x.XDoTool({"key", "a"}));
    EXPECT_EQ(process->Wait(kPatience), 0);
  }
}

// CPU seconds (user + system) a process has used, from /proc.
double CpuSecondsOf(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 13; ++i) rest >> field;
  double utime = 0;
  double stime = 0;
  rest >> utime >> stime;
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A /proc/PID/status line such as "VmHWM:    23456 kB", in kB.
long StatusKilobytes(pid_t pid, const std::string& key) {
  std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// What a run costs an otherwise idle machine: CPU of the saver and the X server together over a
// minute at 1920 x 1080 with six cubes, and the saver's peak memory. A measurement, not a check:
// run it with --gtest_also_run_disabled_tests; QUARLO_COST_SECONDS shortens or lengthens it.
class SaverCost : public SaverRun {
 protected:
  SaverCost() : SaverRun(1920, 1080) {}
};

TEST_F(SaverCost, DISABLED_CpuAndPeakMemoryOverAMinuteAt1920x1080) {
  const char* seconds_text = std::getenv("QUARLO_COST_SECONDS");
  const int seconds = seconds_text != nullptr ? std::atoi(seconds_text) : 60;
  const auto process = Start();
  WaitUntilRunning(*process);
  const double saver_before = process->CpuSeconds();
  const double server_before = CpuSecondsOf(m_x.Pid());
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double saver = process->CpuSeconds() - saver_before;
  const double server = CpuSecondsOf(m_x.Pid()) - server_before;
  const long peak_kb = StatusKilobytes(process->Pid(), "VmHWM");
  std::printf(
      "over %.1f s: quarlo %.2f s CPU (%.2f%%), Xvfb %.2f s (%.2f%%), together %.2f%% of "
      "one core; quarlo peak RSS %.1f MB\n",
      wall, saver, 100 * saver / wall, server, 100 * server / wall, 100 * (saver + server) / wall,
      static_cast<double>(peak_kb) / 1024);
  ASSERT_TRUE(process->Running());
  ASSERT_TRUE(m_x.XDoTool({"key", "a"}));
  EXPECT_EQ(process->Wait(kPatience), 0);
}

}  // namespace
}  // namespace quarlo::e2e
