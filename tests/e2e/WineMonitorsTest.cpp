// Quarlo.scr under Wine on two monitors (Xorg's dummy driver, the bed the Linux monitor test uses),
// switched off and on and moved while it runs: the covers and the saver window follow.
#include <gtest/gtest.h>

#include <functional>

#include "Harness.h"
#include "MonitorBed.h"
#include "WineHarness.h"
#include "XProbe.h"

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = 60s;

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
    return WineEnv(m_bed.Server().Env());
  }
  int Tool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {QUARLO_E2E_WINE_LOADER_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, Env(), 60s).code;
  }
  [[nodiscard]] bool PrimaryJuggles() const {
    return WaitUntil(
        [&] {
          const Image screen = m_bed.Server().Grab();
          const std::vector<MonitorRect> monitors = m_bed.Monitors();
          for (const MonitorRect& monitor : monitors) {
            if (monitor.width != 1024 || screen.pixels.empty()) continue;
            // The image's columns at 1024 x 768, on the primary wherever it stands.
            if (screen.Lit(monitor.x + 327, monitor.y, monitor.x + 697, monitor.y + 768) > 0) {
              return true;
            }
          }
          return false;
        },
        kPatience);
  }

  MonitorBed m_bed;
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
  ASSERT_TRUE(m_bed.WaitCovered(kPatience));
  ASSERT_TRUE(PrimaryJuggles());
  const Image start = m_bed.Server().Grab();
  start.SavePng(BuildDir() / "tests" / "wine-monitors.png");
  EXPECT_EQ(start.Lit(1024, 0, 1824, 600), 0) << "the second monitor is black";

  const struct {
    const char* name;
    std::function<bool()> change;
  } kSteps[] = {
      {"second off", [&] { return m_bed.SwitchOff("DUMMY1"); }},
      {"second on", [&] { return m_bed.SwitchOn("DUMMY1", "--right-of", "DUMMY0"); }},
      {"second on the left",
       [&] {
         return m_bed.Xrandr({"--output", "DUMMY1", "--left-of", "DUMMY0"});
       }},
      {"second back on the right",
       [&] {
         return m_bed.Xrandr({"--output", "DUMMY1", "--right-of", "DUMMY0"});
       }},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(step.change());
    EXPECT_TRUE(m_bed.WaitCovered(kPatience));
    EXPECT_TRUE(PrimaryJuggles());
    ASSERT_TRUE(saver.Running());
  }
  m_bed.Server().Grab().SavePng(BuildDir() / "tests" / "wine-monitors-after.png");

  UseComponent("confirm");
  ASSERT_TRUE(m_bed.Server().XDoTool({"key", "a"}));
  EXPECT_EQ(saver.Wait(kPatience), 0);
}

}  // namespace
}  // namespace quarlo::e2e
