// quarlo /s on a Wayland session, against a real compositor: headless sway 1.7 for the show on
// layer-shell overlays, headless sway 1.10 for the lock through ext-session-lock-v1, with real PAM
// through pam_wrapper and pam_matrix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "SwayHarness.h"

#ifndef QUARLO_PAM_WRAPPER
#error "QUARLO_PAM_WRAPPER must name libpam_wrapper.so, and QUARLO_PAM_MATRIX pam_matrix.so"
#endif

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRightPassword = "juggle-on";
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;

// One quarlo /s on a sway, with or without a password in force; PAM knows kRightPassword.
class WaylandRun {
 public:
  // cubes: the number of cubes in the settings file; 0 for none (the default 6).
  WaylandRun(const Sway& sway, bool password, std::map<std::string, std::string> env = {},
             int cubes = 0)
      : m_sway(sway), m_env(std::move(env)) {
    if (cubes > 0) {
      WriteText(m_state.Path() / "config" / "quarlo" / "QuarloSS.INI",
                "[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=" + std::to_string(cubes) +
                    "\r\nRendered1=1\r\n");
    }
    const std::string flag = password ? "00000001" : "00000000";
    WriteText(m_state.Path() / "config" / "quarlo" / "user.reg",
              "REGEDIT4\r\n\r\n[Control Panel\\Desktop]\r\n\"ScreenSaveUsePassword\"=dword:" +
                  flag + "\r\n");
    const fs::path passdb = m_state.Path() / "passdb";
    WriteText(passdb, UserName() + ":" + kRightPassword + ":quarlo\n");
    const std::string matrix = std::string(QUARLO_PAM_MATRIX) + " passdb=" + passdb.string();
    WriteText(m_state.Path() / "pam.d" / "quarlo",
              "auth required " + matrix + "\naccount required " + matrix + "\n");
    Start();
  }

  // Another quarlo /s on the same session and settings, as after a crash.
  void Start() {
    std::map<std::string, std::string> env = m_env;
    env.insert({{"XDG_CONFIG_HOME", (m_state.Path() / "config").string()},
                {"HOME", m_state.Path().string()},
                {"LD_PRELOAD", QUARLO_PAM_WRAPPER},
                {"PAM_WRAPPER", "1"},
                {"PAM_WRAPPER_SERVICE_DIR", (m_state.Path() / "pam.d").string()}});
    m_process = std::make_unique<Process>(
        std::vector<std::string>{(BinDir() / "quarlo").string(), "/s"}, m_sway.Env(env));
  }

  [[nodiscard]] Process& Quarlo() { return *m_process; }

  // The juggle is on HEADLESS-1: lit pixels, none of them in the compositor's red.
  bool WaitJuggling() {
    return WaitUntil([&] {
             if (!m_process->Running()) return true;
             const Image image = m_sway.Grab("HEADLESS-1");
             return !image.pixels.empty() && image.Lit(0, 0, image.width, image.height) > 0 &&
                    image.At(0, 0) == 0;
           }) &&
           m_process->Running();
  }

 private:
  const Sway& m_sway;
  std::map<std::string, std::string> m_env;
  TempDir m_state;
  std::unique_ptr<Process> m_process;
};

FrameColumns Columns() {
  const auto columns = RenderedFrameColumns({"--screen", "1024x768"});
  return columns.value_or(FrameColumns{0, kSwayOutputWidth});
}

// The colour of the password prompt's frame on HEADLESS-1 (its top edge, across the image's
// middle), when the prompt is up.
std::optional<std::uint32_t> PromptFrame(const Sway& sway) {
  const Image image = sway.Grab("HEADLESS-1");
  if (image.pixels.empty()) return std::nullopt;
  const FrameColumns columns = Columns();
  const std::int32_t width = columns.right - columns.left;
  const std::int32_t box_height = std::max(24, kSwayOutputHeight / 12);
  const std::int32_t box_width = std::min(width - 8, std::max(160, width * 3 / 5));
  const std::int32_t left = columns.left + (width - box_width) / 2;
  const std::int32_t top = (kSwayOutputHeight - box_height) / 2;
  const std::uint32_t colour = image.At(left + 1, top + 1);
  if (colour == 0) return std::nullopt;
  for (std::int32_t x = left + 1; x < left + box_width - 1; ++x) {
    if (image.At(x, top + 1) != colour) return std::nullopt;
  }
  return colour;
}

bool WaitPrompt(const Sway& sway, std::uint32_t colour) {
  return WaitUntil([&] { return PromptFrame(sway) == colour; });
}

// --- The show: layer-shell overlays on sway 1.7 ---

class WaylandShowTest : public ::testing::TestWithParam<int> {};

TEST_P(WaylandShowTest, JugglesInTheImageColumnsOfTheFirstOutputAndLeavesTheOthersBlack) {
  if (!Sway::Available(Sway::Release::Bookworm)) GTEST_SKIP() << "no sway";
  const Sway sway(Sway::Release::Bookworm, GetParam());
  ASSERT_TRUE(sway.Ok());
  WaylandRun run(sway, false);
  ASSERT_TRUE(run.WaitJuggling()) << run.Quarlo().Stderr();
  const FrameColumns columns = Columns();
  for (int frame = 0; frame < 3; ++frame) {
    const Image image = sway.Grab("HEADLESS-1");
    ASSERT_EQ(image.width, kSwayOutputWidth);
    const auto [first, last] = image.LitColumns();
    EXPECT_GE(first, columns.left);
    EXPECT_LT(last, columns.right);
    for (int other = 2; other <= GetParam(); ++other) {
      const Image black = sway.Grab("HEADLESS-" + std::to_string(other));
      ASSERT_EQ(black.width, kSwayOutputWidth);
      EXPECT_EQ(black.Lit(0, 0, black.width, black.height), 0) << "HEADLESS-" << other;
    }
  }
  ASSERT_TRUE(sway.Type("x"));
  EXPECT_EQ(run.Quarlo().Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WaylandShowTest, ::testing::Values(1, 2));

// On an output at buffer scale 2 the frame is drawn in the output's own pixels: a thousand small
// cubes show single-pixel details, which a frame drawn at half size and scaled up has none of.
TEST(WaylandScaleTest, AScaledOutputIsDrawnAtItsBufferScale) {
  if (!Sway::Available(Sway::Release::Bookworm)) GTEST_SKIP() << "no sway";
  const Sway sway(Sway::Release::Bookworm, 1, 2);
  ASSERT_TRUE(sway.Ok());
  WaylandRun run(sway, false, {}, 1000);
  ASSERT_TRUE(run.WaitJuggling()) << run.Quarlo().Stderr();
  const Image image = sway.Grab("HEADLESS-1");
  ASSERT_EQ(image.width, kSwayOutputWidth);
  const auto [first, last] = image.LitColumns();
  EXPECT_GE(first, Columns().left - 1);
  EXPECT_LT(last, Columns().right);
  // Runs of one colour along the rows, and those one pixel long.
  std::int64_t runs = 0;
  std::int64_t single = 0;
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width;) {
      const std::int32_t start = x;
      while (x < image.width && image.At(x, y) == image.At(start, y)) ++x;
      if (image.At(start, y) == 0) continue;
      ++runs;
      if (x - start == 1) ++single;
    }
  }
  EXPECT_GT(single * 20, runs) << single << " of " << runs << " runs are one pixel long";
  ASSERT_TRUE(sway.Type("x"));
  EXPECT_EQ(run.Quarlo().Wait(), 0);
}

// The movement and key rules: what ends a show and what does not.
struct InputCase {
  const char* name;
  std::vector<std::pair<int, int>> moves;  // after the pointer rests at (500, 400)
  const char* text = nullptr;              // typed
  const char* key = nullptr;               // pressed by name
  bool ends = false;
};

class WaylandInputTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(WaylandInputTest, EndsTheShowOnlyAsTheRulesSay) {
  if (!Sway::Available(Sway::Release::Bookworm)) GTEST_SKIP() << "no sway";
  const InputCase& input = GetParam();
  const Sway sway(Sway::Release::Bookworm, 2);
  ASSERT_TRUE(sway.Ok());
  ASSERT_TRUE(sway.Move({{500, 400}}));  // where the pointer rests when the run starts
  WaylandRun run(sway, false);
  ASSERT_TRUE(run.WaitJuggling()) << run.Quarlo().Stderr();
  if (!input.moves.empty()) {
    std::vector<std::pair<int, int>> moves = {{500, 400}};
    moves.insert(moves.end(), input.moves.begin(), input.moves.end());
    ASSERT_TRUE(sway.Move(moves));
  }
  if (input.text != nullptr) {
    ASSERT_TRUE(sway.Type(input.text));
  }
  if (input.key != nullptr) {
    ASSERT_TRUE(sway.Key(input.key));
  }
  if (input.ends) {
    EXPECT_EQ(run.Quarlo().Wait(), 0);
    return;
  }
  EXPECT_FALSE(run.Quarlo().Wait(1500ms).has_value()) << "the run ended";
  ASSERT_TRUE(sway.Type("x"));
  EXPECT_EQ(run.Quarlo().Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WaylandInputTest,
    ::testing::Values(InputCase{"KeyThatTypes", {}, "q", nullptr, true},
                      InputCase{"ShiftAlone", {}, nullptr, "Shift_L", false},
                      InputCase{"ArrowKey", {}, nullptr, "Left", false},
                      InputCase{"ThreePixelsBothAxes", {{503, 403}}, nullptr, nullptr, true},
                      InputCase{"TwoPixelsAcross", {{502, 410}}, nullptr, nullptr, false},
                      InputCase{"TwoPixelsDown", {{510, 402}}, nullptr, nullptr, false},
                      InputCase{"OnTheBlackOutput", {{1500, 300}}, nullptr, nullptr, true}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// --- Compositors without what a run needs ---

TEST(WaylandRefusalTest, ALockedRunOnACompositorWithoutTheSessionLockEndsWithExitCode1) {
  if (!Sway::Available(Sway::Release::Bookworm)) GTEST_SKIP() << "no sway";
  const Sway sway(Sway::Release::Bookworm, 1);  // 1.7 has no ext-session-lock-v1
  ASSERT_TRUE(sway.Ok());
  WaylandRun run(sway, true);
  EXPECT_EQ(run.Quarlo().Wait(), 1);
  EXPECT_NE(run.Quarlo().Stderr().find("ext-session-lock-v1"), std::string::npos)
      << run.Quarlo().Stderr();
}

// --- The lock: ext-session-lock-v1 on sway 1.10 ---

class WaylandLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Sway::Available(Sway::Release::Trixie)) {
      GTEST_SKIP() << "no Debian 13 sway tree: run scripts/setup-sway-trixie.sh";
    }
  }
};

struct PasswordCase {
  const char* name;
  const char* password;
  bool ends;
};

class WaylandPasswordTest : public WaylandLockTest,
                            public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(WaylandPasswordTest, OnlyTheRightPasswordUnlocks) {
  const Sway sway(Sway::Release::Trixie, 1);
  ASSERT_TRUE(sway.Ok());
  WaylandRun run(sway, true);
  ASSERT_TRUE(run.WaitJuggling()) << run.Quarlo().Stderr();
  ASSERT_TRUE(sway.Type("x"));  // asks for the password
  ASSERT_TRUE(WaitPrompt(sway, kWhite));
  // The juggle goes on behind the prompt.
  const Image first = sway.Grab("HEADLESS-1");
  EXPECT_TRUE(WaitUntil([&] { return sway.Grab("HEADLESS-1").pixels != first.pixels; }));
  EXPECT_EQ(PromptFrame(sway), kWhite);
  ASSERT_TRUE(sway.Type(GetParam().password));
  ASSERT_TRUE(sway.Key("Return"));
  if (GetParam().ends) {
    EXPECT_EQ(run.Quarlo().Wait(), 0);
    return;
  }
  EXPECT_TRUE(WaitPrompt(sway, kRed)) << "no sign of the wrong password";
  EXPECT_TRUE(run.Quarlo().Running());
  ASSERT_TRUE(sway.Type(kRightPassword));
  ASSERT_TRUE(sway.Key("Return"));
  EXPECT_EQ(run.Quarlo().Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Passwords, WaylandPasswordTest,
                         ::testing::Values(PasswordCase{"Right", kRightPassword, true},
                                           PasswordCase{"Wrong", "juggle-off", false},
                                           PasswordCase{"Empty", "", false}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(WaylandLockTest, AKilledLockerLeavesTheSessionLockedAndANewRunTakesOver) {
  const Sway sway(Sway::Release::Trixie, 1);
  ASSERT_TRUE(sway.Ok());
  WaylandRun run(sway, true);
  ASSERT_TRUE(run.WaitJuggling()) << run.Quarlo().Stderr();
  run.Quarlo().Kill(SIGKILL);
  ASSERT_TRUE(run.Quarlo().Wait().has_value());
  // The compositor shows its own colour over a lock whose locker died: still locked.
  EXPECT_TRUE(WaitUntil([&] {
    const Image image = sway.Grab("HEADLESS-1");
    return !image.pixels.empty() && image.At(0, 0) == kRed &&
           image.At(image.width / 2, image.height / 2) == kRed;
  }));
  run.Start();
  ASSERT_TRUE(run.WaitJuggling()) << run.Quarlo().Stderr();
  ASSERT_TRUE(sway.Type("x"));
  ASSERT_TRUE(WaitPrompt(sway, kWhite));
  ASSERT_TRUE(sway.Type(kRightPassword));
  ASSERT_TRUE(sway.Key("Return"));
  EXPECT_EQ(run.Quarlo().Wait(), 0);
  const Image unlocked = sway.Grab("HEADLESS-1");
  EXPECT_NE(unlocked.At(0, 0), kRed);
}

TEST_F(WaylandLockTest, AnOutputAddedDuringTheLockIsCovered) {
  const Sway sway(Sway::Release::Trixie, 1);
  ASSERT_TRUE(sway.Ok());
  WaylandRun run(sway, true);
  ASSERT_TRUE(run.WaitJuggling()) << run.Quarlo().Stderr();
  ASSERT_TRUE(sway.Command("create_output"));
  ASSERT_TRUE(WaitUntil([&] { return sway.Outputs() == 2; }));
  // A move on the new output reaches the saver only through a lock surface of its own there.
  ASSERT_TRUE(WaitUntil([&] {
    (void)sway.Move({{1500, 300}, {1520, 320}});
    return PromptFrame(sway) == kWhite;
  }));
  const Image added = sway.Grab("HEADLESS-2");
  ASSERT_FALSE(added.pixels.empty());
  EXPECT_EQ(added.Lit(0, 0, added.width, added.height), 0);
  ASSERT_TRUE(sway.Type(kRightPassword));
  ASSERT_TRUE(sway.Key("Return"));
  EXPECT_EQ(run.Quarlo().Wait(), 0);
}

TEST_F(WaylandLockTest, WhenTheJugglingOutputGoesTheJuggleMovesToAnother) {
  const Sway sway(Sway::Release::Trixie, 2);
  ASSERT_TRUE(sway.Ok());
  WaylandRun run(sway, true);
  ASSERT_TRUE(run.WaitJuggling()) << run.Quarlo().Stderr();
  const Image before = sway.Grab("HEADLESS-2");
  ASSERT_FALSE(before.pixels.empty());
  EXPECT_EQ(before.Lit(0, 0, before.width, before.height), 0);
  ASSERT_TRUE(sway.Command("output HEADLESS-1 unplug"));
  EXPECT_TRUE(WaitUntil([&] {
    const Image image = sway.Grab("HEADLESS-2");
    return !image.pixels.empty() && image.Lit(0, 0, image.width, image.height) > 0;
  }));
  EXPECT_TRUE(run.Quarlo().Running());
}

// For swayidle's before-sleep: with QUARLO_DETACH=1 the started process returns once the session
// is locked, and the lock goes on until the right password.
TEST_F(WaylandLockTest, DetachedRunReturnsOnceLockedAndKeepsTheLock) {
  const Sway sway(Sway::Release::Trixie, 1);
  ASSERT_TRUE(sway.Ok());
  WaylandRun run(sway, true, {{"QUARLO_DETACH", "1"}});
  EXPECT_EQ(run.Quarlo().Wait(), 0) << run.Quarlo().Stderr();
  ASSERT_TRUE(WaitUntil([&] {
    const Image image = sway.Grab("HEADLESS-1");
    return !image.pixels.empty() && image.Lit(0, 0, image.width, image.height) > 0 &&
           image.At(0, 0) == 0;
  }));
  ASSERT_TRUE(sway.Type("x"));
  ASSERT_TRUE(WaitPrompt(sway, kWhite));
  ASSERT_TRUE(sway.Type(kRightPassword));
  ASSERT_TRUE(sway.Key("Return"));
  // The lock and its juggle are gone.
  EXPECT_TRUE(WaitUntil([&] {
    const Image image = sway.Grab("HEADLESS-1");
    return !image.pixels.empty() && image.Lit(0, 0, image.width, image.height) == 0;
  }));
}

}  // namespace
}  // namespace quarlo::e2e
