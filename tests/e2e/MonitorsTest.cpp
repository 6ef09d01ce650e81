// A full-screen run on several monitors: Xorg with the dummy driver gives real RandR outputs, which
// xrandr switches off and on while the saver runs. Runs in the sanitizer build too, where the saver
// itself is built with AddressSanitizer.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "Harness.h"
#include "MonitorBed.h"
#include "XProbe.h"

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRightPassword = "juggle 7 cubes";

void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// quarlo /s on the two monitors of the bed.
class MonitorRun : public MonitorBed {
 public:
  explicit MonitorRun(bool password) {
    if (!Ok()) return;
    const char* user = getpwuid(getuid())->pw_name;
    WriteFile(m_state.Path() / "config" / "quarlo" / "user.reg",
              std::string(
                  "REGEDIT4\r\n\r\n[Control Panel\\Desktop]\r\n\"ScreenSaveUsePassword\"=dword:") +
                  (password ? "00000001" : "00000000") + "\r\n");
    const fs::path passdb = m_state.Path() / "passdb";
    WriteFile(passdb, std::string(user) + ":" + kRightPassword + ":quarlo\n");
    const std::string matrix = std::string(QUARLO_PAM_MATRIX) + " passdb=" + passdb.string();
    WriteFile(m_state.Path() / "pam.d" / "quarlo",
              "auth required " + matrix + "\naccount required " + matrix + "\n");
    fs::create_directories(m_state.Path() / "runtime");
    fs::permissions(m_state.Path() / "runtime", fs::perms::owner_all);
    m_process = std::make_unique<Process>(
        std::vector<std::string>{(BinDir() / "quarlo").string(), "/s"},
        Server().Env({{"XDG_CONFIG_HOME", (m_state.Path() / "config").string()},
                      {"XDG_RUNTIME_DIR", (m_state.Path() / "runtime").string()},
                      {"LD_PRELOAD", QUARLO_PAM_WRAPPER},
                      {"PAM_WRAPPER", "1"},
                      {"PAM_WRAPPER_SERVICE_DIR", (m_state.Path() / "pam.d").string()},
                      // pam_wrapper comes before the sanitizer's runtime; leaks are not crashes.
                      {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}}));
  }

  [[nodiscard]] Process& Quarlo() { return *m_process; }

  [[nodiscard]] std::uint32_t SaverWindow() const {
    const auto found = WindowsNamed(Display(), "Form1");
    return found.size() == 1 ? found[0] : 0;
  }
  // The password dialog: titled as the covers are, but smaller than any monitor.
  [[nodiscard]] std::uint32_t Dialog() const {
    for (const std::uint32_t window : WindowsNamed(Display(), "Quarlo")) {
      if (Geometry(Display(), window).width < 800) return window;
    }
    return 0;
  }
  bool Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"key", "--delay", "30"};
    args.insert(args.end(), keys.begin(), keys.end());
    return Server().XDoTool(args);
  }

 private:
  TempDir m_state;
  std::unique_ptr<Process> m_process;
};

TEST(Monitors, ThePrimaryJugglesAndEveryOtherMonitorIsBlack) {
  MonitorRun run(false);
  if (!run.Ok()) GTEST_SKIP() << "no Xorg with the dummy driver here (it needs root)";
  ASSERT_TRUE(WaitUntil([&] { return run.SaverWindow() != 0 || !run.Quarlo().Running(); }))
      << run.Quarlo().Stderr();
  ASSERT_TRUE(run.WaitCovered()) << run.Quarlo().Stderr();
  const MonitorRect primary = {0, 0, 1024, 768};
  const MonitorRect second = {1024, 0, 800, 600};
  Image screen;
  // Cubes show in the primary's middle band once the juggle has begun.
  EXPECT_TRUE(WaitUntil([&] {
    screen = run.Server().Grab();
    return screen.Lit(primary.x + 327, 0, primary.x + 697, primary.height) > 0;
  }));
  screen.SavePng(BuildDir() / "tests" / "monitors.png");
  EXPECT_EQ(screen.Lit(primary.x, 0, primary.x + 327, primary.height), 0);
  EXPECT_EQ(screen.Lit(primary.x + 697, 0, primary.x + primary.width, primary.height), 0);
  EXPECT_EQ(screen.Lit(second.x, second.y, second.x + second.width, second.y + second.height), 0);
  ASSERT_TRUE(run.Keys({"a"}));
  EXPECT_EQ(run.Quarlo().Wait(), 0) << run.Quarlo().Stderr();
}

TEST(Monitors, SwitchingMonitorsOffAndOnLeavesNoneUncoveredAndTheRunLocked) {
  MonitorRun run(true);
  if (!run.Ok()) GTEST_SKIP() << "no Xorg with the dummy driver here (it needs root)";
  ASSERT_TRUE(WaitUntil([&] { return run.SaverWindow() != 0 || !run.Quarlo().Running(); }))
      << run.Quarlo().Stderr();
  ASSERT_TRUE(run.WaitCovered());
  ASSERT_TRUE(WaitUntil([&] { return KeyboardHeldByAnother(run.Display()); }));
  const struct {
    const char* name;
    std::function<bool()> change;
  } kSteps[] = {
      {"second off", [&] { return run.SwitchOff("DUMMY1"); }},
      {"second on", [&] { return run.SwitchOn("DUMMY1", "--right-of", "DUMMY0"); }},
      {"primary off", [&] { return run.SwitchOff("DUMMY0"); }},
      {"primary on, left of the second",
       [&] { return run.SwitchOn("DUMMY0", "--left-of", "DUMMY1"); }},
      {"second on the left",
       [&] {
         return run.Xrandr({"--output", "DUMMY1", "--left-of", "DUMMY0"});
       }},
      {"second back on the right",
       [&] {
         return run.Xrandr({"--output", "DUMMY1", "--right-of", "DUMMY0"});
       }},
  };
  for (int round = 1; round <= 2; ++round) {
    for (const auto& step : kSteps) {
      SCOPED_TRACE(std::string(step.name) + ", round " + std::to_string(round));
      ASSERT_TRUE(step.change());
      EXPECT_TRUE(run.WaitCovered());
      ASSERT_TRUE(run.Quarlo().Running()) << run.Quarlo().Stderr();
      EXPECT_TRUE(KeyboardHeldByAnother(run.Display())) << "still locked";
      // The server may move the pointer far enough to count as input: the lock asks for the
      // password, which is locked all the same.
      if (run.Dialog() != 0) {
        ASSERT_TRUE(run.Keys({"Escape"}));
        ASSERT_TRUE(WaitUntil([&] { return run.Dialog() == 0; }));
        EXPECT_TRUE(KeyboardHeldByAnother(run.Display()));
      }
    }
  }

  // A close request to a cover is input for the check, like one to the saver window.
  std::uint32_t cover = 0;
  for (const std::uint32_t window : WindowsNamed(run.Display(), "Quarlo")) cover = window;
  ASSERT_NE(cover, 0u);
  ASSERT_TRUE(SendCloseRequest(run.Display(), cover));
  ASSERT_TRUE(WaitUntil([&] { return run.Dialog() != 0; }));
  ASSERT_TRUE(run.Keys({"Escape"}));
  ASSERT_TRUE(WaitUntil([&] { return run.Dialog() == 0; }));
  EXPECT_TRUE(run.Quarlo().Running());
  EXPECT_TRUE(run.WaitCovered());

#if defined(__SANITIZE_ADDRESS__)
  // pam_wrapper loads PAM with RTLD_DEEPBIND, which the sanitizer refuses: the run is ended from
  // outside, and only a crash would end it otherwise.
  run.Quarlo().Kill(SIGTERM);
  EXPECT_EQ(run.Quarlo().Wait(30s), -SIGTERM) << run.Quarlo().Stderr();
#else
  ASSERT_TRUE(run.Keys({"b"}));
  ASSERT_TRUE(WaitUntil([&] { return run.Dialog() != 0; }));
  ASSERT_TRUE(run.Server().XDoTool({"type", "--delay", "30", kRightPassword}));
  ASSERT_TRUE(run.Keys({"Return"}));
  EXPECT_EQ(run.Quarlo().Wait(30s), 0) << run.Quarlo().Stderr();
#endif
}

}  // namespace
}  // namespace quarlo::e2e
