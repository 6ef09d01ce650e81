// Quarlo.scr under Wine on two monitors (Xorg's dummy driver, the bed the Linux monitor test uses),
// switched off and on and moved while it runs: the covers and the saver window follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "Harness.h"
#include "MonitorBed.h"
#include "WineHarness.h"
#include "XProbe.h"

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = 20s;

// Wine's background processes belong to the display they started on.
void EndWine() {
  RunCommand({QUARLO_E2E_WINESERVER_PATH, "-k"}, WineEnv());
  RunCommand({QUARLO_E2E_WINESERVER_PATH, "-w"}, WineEnv(), 30s);
}

fs::path PasswordComponent() {
  return WinePrefix() / "drive_c" / "windows" / "system32" / "PASSWORD.CPL";
}
void UseComponent(const std::string& answer) {
  fs::copy_file(WindowsBinDir().parent_path() / "tests" / "components" / answer / "PASSWORD.CPL",
                PasswordComponent(), fs::copy_options::overwrite_existing);
}

// The prefix as other tests expect it: Wine ended, no flag, no component.
class WineMonitorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_bed.Ok()) GTEST_SKIP() << "no Xorg with the dummy driver here (it needs root)";
    EndWine();
  }
  void TearDown() override {
    if (!m_bed.Ok()) return;
    EndWine();
    Tool({"reg", "delete", "HKCU\\Control Panel\\Desktop", "/v", "ScreenSaveUsePassword", "/f"});
    EndWine();
    std::error_code error;
    fs::remove(PasswordComponent(), error);
  }

  [[nodiscard]] std::map<std::string, std::string> Env() const {
    // The component is a Windows program: it names files by Wine's drive for the root.
    return WineEnv(
        m_bed.Server().Env({{"QUARLO_TEST_COMPONENT_LOG", "Z:" + Log().string()},
                            {"QUARLO_TEST_COMPONENT_RELEASE", "Z:" + Release().string()}}));
  }
  [[nodiscard]] fs::path Log() const { return m_files.Path() / "component.log"; }
  [[nodiscard]] fs::path Release() const { return m_files.Path() / "release"; }
  [[nodiscard]] std::int64_t Checks() const {
    const std::string log = ReadText(Log());
    return std::count(log.begin(), log.end(), '\n');
  }
  int Tool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {QUARLO_E2E_WINE_LOADER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, Env(), 60s).code;
  }
  // Cubes show on the monitor Windows calls primary: the one at the virtual screen's corner, which
  // Wine puts on the X primary output, or on the one left when that is off.
  [[nodiscard]] bool PrimaryJuggles() const {
    return WaitUntil(
        [&] {
          const Image screen = m_bed.Server().Grab();
          const std::vector<MonitorRect> monitors = m_bed.Monitors();
          if (screen.pixels.empty() || monitors.empty()) return false;
          const MonitorRect& primary = monitors.size() == 1 ? monitors[0] : Primary(monitors);
          return screen.Lit(primary.x, primary.y, primary.x + primary.width,
                            primary.y + primary.height) > 0;
        },
        kPatience);
  }
  // DUMMY0 when on: the bed makes it the X primary output.
  static const MonitorRect& Primary(const std::vector<MonitorRect>& monitors) {
    for (const MonitorRect& monitor : monitors) {
      if (monitor.width == 1024) return monitor;
    }
    return monitors.front();
  }

  // Every monitor covered; otherwise the screen is kept for a person to look at.
  [[nodiscard]] bool Covered(const std::string& picture) const {
    if (m_bed.WaitCovered(kPatience)) return true;
    m_bed.Server().Grab().SavePng(BuildDir() / "tests" / ("wine-monitors-" + picture + ".png"));
    for (const std::uint32_t window : m_bed.Server().Windows()) {
      const WindowGeometry at = Geometry(m_bed.Display(), window);
      std::printf("window %u at %d,%d %dx%d\n", window, at.x, at.y, at.width, at.height);
    }
    return false;
  }

  MonitorBed m_bed;
  TempDir m_files;
};

TEST_F(WineMonitorRun, CoversAndTheSaverWindowFollowTheMonitors) {
  // Any check the server's own pointer moves start lets the run go on.
  ASSERT_EQ(Tool({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "ScreenSaveUsePassword", "/t",
                  "REG_DWORD", "/d", "1", "/f"}),
            0);
  UseComponent("refuse");
  Process saver(WineCommand(WindowsBinDir() / "Quarlo.scr", {"/s"}), Env());
  ASSERT_TRUE(
      WaitUntil([&] { return !WindowsNamed(m_bed.Display(), "Form1").empty(); }, kPatience));
  ASSERT_TRUE(Covered("start"));
  ASSERT_TRUE(PrimaryJuggles());
  const Image start = m_bed.Server().Grab();
  start.SavePng(BuildDir() / "tests" / "wine-monitors.png");
  EXPECT_EQ(start.Lit(1024, 0, 1824, 600), 0) << "the second monitor is black";

  const struct {
    const char* name;
    const char* picture;
    std::function<bool()> change;
  } kSteps[] = {
      {"second off", "second-off", [&] { return m_bed.SwitchOff("DUMMY1"); }},
      {"second on", "second-on", [&] { return m_bed.SwitchOn("DUMMY1", "--right-of", "DUMMY0"); }},
      {"primary off", "primary-off", [&] { return m_bed.SwitchOff("DUMMY0"); }},
      {"primary on, left of the second", "primary-left",
       [&] { return m_bed.SwitchOn("DUMMY0", "--left-of", "DUMMY1"); }},
      {"second on the left", "second-left",
       [&] {
         return m_bed.Xrandr({"--output", "DUMMY1", "--left-of", "DUMMY0"});
       }},
      {"second back on the right", "second-right",
       [&] {
         return m_bed.Xrandr({"--output", "DUMMY1", "--right-of", "DUMMY0"});
       }},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(step.change());
    EXPECT_TRUE(Covered(step.picture));
    EXPECT_TRUE(PrimaryJuggles());
    ASSERT_TRUE(saver.Running());
  }
  m_bed.Server().Grab().SavePng(BuildDir() / "tests" / "wine-monitors-after.png");

  // While a check's dialog is open, moves on the other monitor's cover start no second check.
  UseComponent("wait");
  const std::int64_t checks = Checks();
  ASSERT_TRUE(m_bed.Server().XDoTool({"key", "a"}));
  ASSERT_TRUE(WaitUntil([&] { return Checks() == checks + 1; }, kPatience));
  for (const auto& [x, y] : {std::pair{"1500", "300"}, {"1200", "100"}, {"1600", "500"}}) {
    ASSERT_TRUE(m_bed.Server().XDoTool({"mousemove", "--sync", x, y}));
  }
  EXPECT_FALSE(WaitUntil([&] { return Checks() > checks + 1; }, 3s)) << ReadText(Log());
  std::ofstream(Release()) << "";
  ASSERT_TRUE(WaitUntil([&] { return !fs::exists(Release()); }, kPatience));
  EXPECT_TRUE(Covered("after-check"));
  ASSERT_TRUE(saver.Running());

  UseComponent("confirm");
  ASSERT_TRUE(m_bed.Server().XDoTool({"key", "a"}));
  EXPECT_EQ(saver.Wait(kPatience), 0);
}

}  // namespace
}  // namespace quarlo::e2e
