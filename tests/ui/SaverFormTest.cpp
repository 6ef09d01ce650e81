// The saver window's handlers without a display: creation, first activation, the movement and
// key rules, and where mouse moves are delivered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSaverHost.h"
#include "TempConfigHome.h"
#include "juggle/Juggle.h"
#include "ui/SaverForm.h"

namespace quarlo {
namespace {

using testing::FakeSaverHost;

// Every check finds a password in force and a component that refuses it, so the run goes on and
// each check can be counted.
struct RefusingComponent {
  // Counts every call of Verify; SetUp zeroes it because a static member keeps its value from one
  // test to the next.
  static inline int calls = 0;
  // Takes the window id that a check passes and always refuses, so the form never closes and each
  // check adds exactly one to calls.
  static bool Verify(std::uint64_t /*window*/) {
    ++calls;
    return false;
  }
};

// Counts CreateRegistry calls, so a test can show that a check never opened the registry.
int g_registries_created = 0;

// Builds a platform whose registry reads registry_file and whose every lookup, whatever the module
// or name, yields RefusingComponent::Verify; Load and Free do no real loading.
PasswordPlatform RefusingPlatform(const std::filesystem::path& registry_file) {
  // A function-local static gives Load an address that outlives this call to hand back as the
  // module handle.
  static int module = 0;
  PasswordPlatform platform;
  // registry_file is captured by value, so the lambda still holds the path after the caller's
  // temporary is gone.
  platform.CreateRegistry = [registry_file] {
    ++g_registries_created;
    return std::make_unique<TRegistry>(registry_file);
  };
  platform.SystemDirectory = [] { return std::string("/components"); };
  platform.Load = [](const std::string&) { return reinterpret_cast<ModuleHandle>(&module); };
  platform.Find = [](ModuleHandle, const std::string&) {
    return reinterpret_cast<ProcAddress>(&RefusingComponent::Verify);
  };
  platform.Free = [](ModuleHandle) {};
  return platform;
}

// A registry export that sets ScreenSaveUsePassword to 1; MakeForm writes it as user.reg for every
// form.
constexpr const char* kPasswordInForce =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
    "\"ScreenSaveUsePassword\"=dword:00000001\r\n";

class SaverFormTest : public ::testing::Test {
 protected:
  // The static counters outlive each test, so they are zeroed before each one.
  void SetUp() override {
    RefusingComponent::calls = 0;
    g_registries_created = 0;
  }

  // Writes user.reg on every call, so each form sees a password in force; smRun is the default,
  // and only in that mode does a check reach the registry (see the smConfigure test).
  TForm1 MakeForm(TSaverMode saver_mode = smRun) {
    return TForm1(m_scene, saver_mode, m_host,
                  RefusingPlatform(m_config.Write("user.reg", kPasswordInForce)));
  }

  TempConfigHome m_config;
  FakeSaverHost m_host;
  Scene m_scene;
};

// With no settings file the scene keeps 6 shaded cubes, and the image is centred on the 1024 x 768
// screen: (1024 - 370) / 2 = 327.
TEST_F(SaverFormTest, CreationRecordsThePointerAndSizesTheImageToTheScreen) {
  TForm1 form = MakeForm();
  // Set to a non-zero value first, so the 0 expected below proves that FormCreate resets it.
  form.MovesToIgnore = 3;
  form.FormCreate();
  EXPECT_EQ(form.MovesToIgnore, 0);
  EXPECT_EQ(form.LastMouseX, 500);
  EXPECT_EQ(form.LastMouseY, 400);
  EXPECT_EQ(m_scene.NumCubes, 6);
  EXPECT_EQ(m_scene.SceneHeight, 768);
  EXPECT_EQ(m_scene.ImageLeft, 327);
  EXPECT_EQ(m_scene.FrameBitmap.Width(), 370);
  EXPECT_EQ(m_scene.FrameBitmap.Height(), 768);
}

// One row: the settings text to write (nullptr writes no file), the screen size, and the expected
// count, shading, image left and image width.
struct SettingsCase {
  const char* name;
  const char* ini;
  ScreenSize screen;
  std::int32_t cubes;
  bool rendered;
  std::int32_t image_left;
  std::int32_t image_width;
};

class CreationWithSettingsTest : public SaverFormTest,
                                 public ::testing::WithParamInterface<SettingsCase> {};

// The bitmap height always equals the screen height, while its width depends on the count and on
// shading; 6 wire frames are 372 wide against 370 shaded.
TEST_P(CreationWithSettingsTest, LoadsTheSettingsBeforeTheScene) {
  const SettingsCase& c = GetParam();
  // Written before the form exists, so the load at FormCreate sees it.
  if (c.ini != nullptr) m_config.Write("QuarloSS.INI", c.ini);
  m_host.screen = c.screen;
  TForm1 form = MakeForm();
  form.FormCreate();
  EXPECT_EQ(m_scene.NumCubes, c.cubes);
  EXPECT_EQ(m_scene.Rendered, c.rendered);
  EXPECT_EQ(m_scene.ImageLeft, c.image_left);
  EXPECT_EQ(m_scene.FrameBitmap.Width(), c.image_width);
  EXPECT_EQ(m_scene.FrameBitmap.Height(), c.screen.Height);
}

// Every row centres the image: for the wide screen (1920 - 692) / 2 = 614, and for 12 wire frames
// (1024 - 224) / 2 = 400; counts of 0 and 5000 are clamped to 1 and 1000.
INSTANTIATE_TEST_SUITE_P(
    Table, CreationWithSettingsTest,
    ::testing::Values(SettingsCase{"NoFile", nullptr, {1024, 768}, 6, true, 327, 370},
                      SettingsCase{"SixWireFrames",
                                   "[Screen Saver.Quarlo Screen Saver]\r\nRendered1=0\r\n",
                                   {1024, 768},
                                   6,
                                   false,
                                   326,
                                   372},
                      SettingsCase{
                          "TwelveWireFrames",
                          "[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=12\r\nRendered1=0\r\n",
                          {1024, 768},
                          12,
                          false,
                          400,
                          224},
                      SettingsCase{"ZeroCubesBecomeOne",
                                   "[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=0\r\n",
                                   {1024, 768},
                                   1,
                                   true,
                                   213,
                                   597},
                      SettingsCase{"TooManyCubesBecomeTheMost",
                                   "[Screen Saver.Quarlo Screen Saver]\r\nNumCubes1=5000\r\n",
                                   {1024, 768},
                                   1000,
                                   true,
                                   435,
                                   153},
                      SettingsCase{"WideScreen", nullptr, {1920, 1080}, 6, true, 614, 692}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SaverFormTest, OnlyTheFirstActivationHidesTheCursorAndStartsTheJuggle) {
  TForm1 form = MakeForm();
  form.FormCreate();
  EXPECT_FALSE(form.Activated());
  // A counter of -1 means the cursor was hidden once; the left hand's position and the black first
  // pixel show that the juggle has started.
  form.FormActivate();
  EXPECT_TRUE(form.Activated());
  EXPECT_EQ(m_host.counter, -1);
  EXPECT_EQ(m_scene.LeftHandX, 126);
  EXPECT_EQ(m_scene.FrameBitmap.ColorAt(0, 0), clBlack);  // the juggle cleared the white bitmap

  // Forty frames move the juggle away from its start, so a second start would show as changed
  // ticks or positions.
  for (int frame = 0; frame < 40; ++frame) form.Timer1Timer();
  const std::vector<TCube> before = m_scene.Cubes;
  const std::string state = m_scene.JuggleState;
  // A second activation must neither hide the cursor again (the counter stays at -1) nor restart
  // the juggle.
  form.FormActivate();  // the password dialog gave the keyboard back
  EXPECT_EQ(m_host.counter, -1);
  EXPECT_EQ(m_scene.JuggleState, state);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(m_scene.Cubes[i].Tick, before[i].Tick) << i;
    EXPECT_EQ(m_scene.Cubes[i].X, before[i].X) << i;
    EXPECT_EQ(m_scene.Cubes[i].Y, before[i].Y) << i;
  }
}

// One timer event advances the first cube's Tick by exactly one.
TEST_F(SaverFormTest, TheTimerStepsOneFrame) {
  TForm1 form = MakeForm();
  form.FormCreate();
  form.FormActivate();
  const std::int32_t tick = m_scene.Cubes[0].Tick;
  form.Timer1Timer();
  EXPECT_EQ(m_scene.Cubes[0].Tick, tick + 1);
}

// Closing brings the cursor counter back to 0, and ShowCursor(true) is the last call the host
// logged.
TEST_F(SaverFormTest, ClosingShowsTheCursorAgain) {
  TForm1 form = MakeForm();
  form.FormCreate();
  form.FormActivate();
  form.FormClose();
  EXPECT_EQ(m_host.counter, 0);
  EXPECT_EQ(m_host.log.back(), "ShowCursor(true)");
}

// Key presses are not held back by MovesToIgnore: it is 5 after the first press, yet each of the
// three presses reaches the component.
TEST_F(SaverFormTest, EveryKeyPressChecksAtOnceEvenRightAfterACheck) {
  TForm1 form = MakeForm();
  form.FormCreate();
  form.FormKeyPress();
  EXPECT_EQ(form.MovesToIgnore, 5);
  form.FormKeyPress();
  form.FormKeyPress();
  EXPECT_EQ(RefusingComponent::calls, 3);
  EXPECT_EQ(m_host.closes, 0);
}

// Outside smRun a check closes the form at once: no registry is created, MovesToIgnore stays 0,
// and Close is the only call the host logged.
TEST_F(SaverFormTest, OutsideARunAnyCheckClosesWithoutLookingAtTheRegistry) {
  TForm1 form = MakeForm(smConfigure);
  form.FormCreate();
  // Zeroed explicitly, so a check that set it to 5 would show in the later expectation.
  form.MovesToIgnore = 0;
  form.FormKeyPress();
  EXPECT_EQ(m_host.closes, 1);
  EXPECT_EQ(form.MovesToIgnore, 0);
  EXPECT_EQ(g_registries_created, 0);
  EXPECT_EQ(m_host.log, std::vector<std::string>{"Close"});
}

// Moves are given as points of the form and delivered to the control under them, as the
// platform does: the image spans form columns 327..696 on a 1024 x 768 screen.
struct MoveCase {
  // Each field in turn: the cursor FormCreate records, the moves in form coordinates, the expected
  // component calls, the last position as the receiving control reports it, and MovesToIgnore at
  // the end.
  const char* name;
  TPoint recorded;
  std::vector<TPoint> moves;
  int checks;
  TPoint recorded_after;
  std::int32_t moves_to_ignore_after;
};

class MovementRuleTest : public SaverFormTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MovementRuleTest, CountsOnlyMovesOfThreePixelsAlongBothAxes) {
  const MoveCase& c = GetParam();
  TForm1 form = MakeForm();
  // Set before FormCreate, which records it as the last position; the {-1, -1} rows show the first
  // move then being recorded without a check.
  m_host.cursor = c.recorded;
  form.FormCreate();
  // Stops the test if the layout changes, since every row's column arithmetic assumes an image
  // starting at 327.
  ASSERT_EQ(m_scene.ImageLeft, 327);
  for (const TPoint& move : c.moves) DeliverMouseMove(form, m_scene, move);
  EXPECT_EQ(RefusingComponent::calls, c.checks);
  EXPECT_EQ(form.LastMouseX, c.recorded_after.X);
  EXPECT_EQ(form.LastMouseY, c.recorded_after.Y);
  EXPECT_EQ(form.MovesToIgnore, c.moves_to_ignore_after);
}

// A move counts only when it is at least 3 pixels away from the recorded position on both axes; a
// move that doesn't count leaves the record alone, so 101,401 then 102,402 then 103,403 adds up to
// one check.
INSTANTIATE_TEST_SUITE_P(
    Table, MovementRuleTest,
    ::testing::Values(
        MoveCase{"LongMoveRightDoesNothing", {100, 400}, {{300, 400}}, 0, {100, 400}, 0},
        MoveCase{
            "LongMovesUpAndDownDoNothing", {100, 400}, {{100, 700}, {100, 10}}, 0, {100, 400}, 0},
        MoveCase{"ThreeRightThreeDownCounts", {100, 400}, {{103, 403}}, 1, {103, 403}, 5},
        MoveCase{"ThreeLeftThreeUpCounts", {100, 400}, {{97, 397}}, 1, {97, 397}, 5},
        MoveCase{"ThreeRightTwoDownDoesNothing", {100, 400}, {{103, 402}}, 0, {100, 400}, 0},
        MoveCase{"TwoRightFiveDownThenOneMoreRight",
                 {100, 400},
                 {{102, 405}, {103, 405}},
                 1,
                 {103, 405},
                 5},
        MoveCase{
            "SmallMovesAddUp", {100, 400}, {{101, 401}, {102, 402}, {103, 403}}, 1, {103, 403}, 5},
        MoveCase{"UnrecordedPositionOnlyRecords", {-1, -1}, {{200, 300}}, 0, {200, 300}, 0},
        MoveCase{
            "UnrecordedPositionThenAMove", {-1, -1}, {{200, 300}, {203, 303}}, 1, {203, 303}, 5},
        MoveCase{"FiveMovesIgnoredAfterACheckThenTheSixthCounts",
                 {100, 400},
                 {{103, 403}, {200, 200}, {10, 10}, {250, 600}, {20, 700}, {300, 30}, {106, 406}},
                 2,
                 {106, 406},
                 5},
        MoveCase{"TheSixthIsJudgedAgainstThePositionOfTheCheck",
                 {100, 400},
                 {{103, 403}, {200, 200}, {10, 10}, {250, 600}, {20, 700}, {300, 30}, {105, 406}},
                 1,
                 {103, 403},
                 0},
        MoveCase{"MarginToImageWithThreeDownCounts", {300, 400}, {{330, 403}}, 1, {3, 403}, 5},
        MoveCase{"MarginToImageWithTwoDownDoesNothing", {300, 400}, {{330, 402}}, 0, {300, 400}, 0},
        MoveCase{"OverTheImageTheFirstMoveComparesImageWithScreenX",
                 {500, 400},
                 {{501, 403}},
                 1,
                 {174, 403},
                 5},
        MoveCase{"ImageBackToMarginCounts",
                 {300, 400},
                 {{330, 403}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {320, 406}},
                 2,
                 {320, 406},
                 5},
        MoveCase{"RightMarginIsTheForm", {800, 400}, {{697, 403}}, 1, {697, 403}, 5},
        MoveCase{"LastImageColumnIsTheImage", {800, 400}, {{696, 403}}, 1, {369, 403}, 5}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace quarlo
