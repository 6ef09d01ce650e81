// What holds a locked screen: the guard keeps the keyboard, the pointer and the top of the stack
// whatever other programs do, outlives every way the juggle can end, and refuses to look locked
// when it cannot be.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "LockRun.h"
#include "XClient.h"

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

// The guard's one child: the juggle; 0 while there is none.
pid_t ChildOf(pid_t guard) {
  // Reads /proc/<pid>/task/<pid>/children, which lists the children of that thread as pids
  // separated by spaces, and keeps only the first; a missing file or an empty list leaves child at
  // 0.
  std::ifstream children("/proc/" + std::to_string(guard) + "/task/" + std::to_string(guard) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// The limit on core files of a process: 0 when none is written, whatever crashes.
std::string CoreLimit(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    // rfind with position 0 tests for a prefix. The result is a fixed-width slice of that line,
    // and callers compare only its first two characters with "0 ", so a limit of 0 followed by
    // padding matches and 1048576 does not. When no such line is read, the result is the empty
    // string.
    if (line.rfind("Max core file size", 0) == 0) return line.substr(26, 20);
  }
  return "";
}

// The top of the root's stack is the lock's window, and the screen is not another client's white.
bool LockOnTop(const SaverRun& run) {
  const Image image = run.Server().Grab();
  // An empty grab counts as not on top. Two points near opposite corners of the 1024x768 white
  // window the test creates must both read 0, so that window showing at either point fails the
  // check.
  return !image.pixels.empty() && image.At(5, 5) == 0 && image.At(1018, 762) == 0;
}

bool Juggling(const SaverRun& run) {
  // Without exactly one saver window there is no juggle. Otherwise any lit pixel anywhere in the
  // grab counts.
  if (run.SaverWindow() == 0) return false;
  const Image image = run.Server().Grab();
  return image.Lit(0, 0, image.width, image.height) > 0;
}

TEST(LockGuard, NoOtherProgramGetsTheInputOrTheTopOfTheScreenWhateverIsDoneToTheLock) {
  SaverRun run;
  ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
  XClient other(run.Display());
  ASSERT_TRUE(other.Connected());
  // The window is created but stays unmapped until the step that maps it.
  const std::uint32_t white = other.Create({0, 0, 1024, 768});
  const struct {
    const char* name;
    std::function<void()> step;
  } kSteps[] = {
      {"the dialog shown",
       [&] {
         ASSERT_TRUE(run.Keys({"a"}));
         ASSERT_NE(run.WaitDialog(), 0u);
       }},
      {"the field's context menu asked for",
       [&] {
         ASSERT_TRUE(run.Server().XDoTool({"mousemove", "--sync", "512", "380"}));
         ASSERT_TRUE(run.Server().XDoTool({"click", "3"}));
         ASSERT_TRUE(run.Keys({"Escape"}));
       }},
      {"Cancel",
       [&] {
         if (!run.DialogUp()) {
           ASSERT_TRUE(run.Keys({"a"}));
         }
         ASSERT_NE(run.WaitDialog(), 0u);
         ASSERT_TRUE(run.Keys({"Escape"}));
         ASSERT_TRUE(run.WaitDialogGone());
       }},
      {"a wrong password",
       [&] {
         ASSERT_TRUE(run.Keys({"b"}));
         ASSERT_NE(run.WaitDialog(), 0u);
         ASSERT_TRUE(run.Type("not it"));
         ASSERT_TRUE(run.Keys({"Return"}));
         ASSERT_TRUE(run.WaitDialogGone());
       }},
      {"an override-redirect window mapped over it",
       [&] {
         const std::uint32_t menu = other.Create({0, 0, 1024, 768});
         other.SetOverrideRedirect(menu);
         other.Map(menu);
       }},
      {"a window mapped and the lock lowered under it",
       [&] {
         other.Map(white);
         other.Lower(run.LockWindow());
       }},
      {"the lock's window unmapped", [&] { other.Unmap(run.LockWindow()); }},
      {"the saver window unmapped", [&] { other.Unmap(run.SaverWindow()); }},
  };
  // All steps act on one run in order, so each starts from what the previous one left. For
  // example, "Cancel" presses "a" only when the dialog is no longer up.
  for (const auto& row : kSteps) {
    SCOPED_TRACE(row.name);
    row.step();
    // The guard gets up to 3s to put its window back on top. Then both grabs must be held and the
    // process must still be alive.
    EXPECT_TRUE(WaitUntil([&] { return LockOnTop(run); }, 3s)) << "covered by another window";
    EXPECT_TRUE(InputHeld(run));
    EXPECT_TRUE(run.Quarlo().Running()) << run.Quarlo().Stderr();
  }
  // Unlocking at the end shows the lock still answers to the right password after every step.
  EXPECT_TRUE(run.Unlock()) << run.Quarlo().Stderr();
}

TEST(LockGuard, EveryWayTheJuggleCanEndLeavesTheScreenHeldAndTheJuggleComesBack) {
  const struct {
    const char* name;
    std::string pam_lines;
    bool frame_fault;
    std::function<void(SaverRun&)> end_it;
  } kRows[] = {
    {"SIGSEGV", {}, false, [](SaverRun& run) { kill(ChildOf(run.Quarlo().Pid()), SIGSEGV); }},
    {"SIGKILL", {}, false, [](SaverRun& run) { kill(ChildOf(run.Quarlo().Pid()), SIGKILL); }},
    {"a crash inside the frame step", {}, true, [](SaverRun&) {}},
#if !defined(__SANITIZE_ADDRESS__)  // PAM through pam_wrapper does not load there
    {"a PAM module that crashes",
     "auth required STATUS segv_once STATE/pam-crash\nauth required MATRIX\n"
     "account required MATRIX\n",
     false,
     [](SaverRun& run) {
       // The row's PAM lines name STATE/pam-crash, which LockRun turns into this file in the run's
       // state folder.
       std::ofstream(run.State() / "pam-crash") << "once";
       ASSERT_TRUE(run.Keys({"a"}));
       ASSERT_NE(run.WaitDialog(), 0u);
       ASSERT_TRUE(run.Type(kRightPassword));
       ASSERT_TRUE(run.Keys({"Return"}));
     }},
#endif
    {"its X connection killed",
     {},
     false,
     [](SaverRun& run) {
       ASSERT_EQ(
           RunCommand({"xkill", "-id", std::to_string(run.SaverWindow())}, run.Server().Env()).code,
           0);
     }},
  };
  // Every row gets a fresh run and a fresh mark folder, so no row sees what an earlier one did.
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const TempDir marks;
    RunExtras extras;
    if (row.frame_fault) {
      // The marker holds "once", and the preloaded library is told its path through
      // QUARLO_TEST_FRAME_FAULT.
      std::ofstream(marks.Path() / "frame-fault") << "once";
      extras.env = {{"LD_PRELOAD", QUARLO_FRAME_FAULT},
                    {"QUARLO_TEST_FRAME_FAULT", (marks.Path() / "frame-fault").string()}};
    }
    // An empty pam_lines falls back to the default service of MATRIX lines.
    SaverRun run({}, row.pam_lines.empty() ? PamService{} : PamService{row.pam_lines},
                 std::move(extras));
    ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
    row.end_it(run);
    // The guard reports on stderr that the juggle ended; each way of ending it must reach that
    // line within 20s.
    ASSERT_TRUE(WaitUntil(
        [&] { return run.Quarlo().Stderr().find("the juggle ended") != std::string::npos; }, 20s))
        << run.Quarlo().Stderr();
    EXPECT_TRUE(run.Quarlo().Running());
    // Input is checked twice: in the gap before a new juggle shows, and again once it is back.
    EXPECT_TRUE(InputHeld(run));
    EXPECT_TRUE(WaitUntil([&] { return Juggling(run); })) << "the juggle is back";
    EXPECT_TRUE(InputHeld(run));
    EXPECT_TRUE(run.Unlock()) << run.Quarlo().Stderr();
  }
}

TEST(LockGuard, ABrokenInstallIsRefusedWithExitCodeOneBeforeAnythingShows) {
  const struct {
    const char* name;
    const char* component_text;
    bool lock_program;
    const char* says;
  } kRows[] = {
      {"no PASSWORD.CPL", "", true, "cannot be opened"},
      {"a PASSWORD.CPL that is no library", "not a library", true, "cannot be loaded"},
      {"no lock program", "", false, "cannot be started"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    // With the component off, the program runs from its own tree. Empty text writes no
    // PASSWORD.CPL, other text writes a file holding it, and lock_program false leaves quarlo-lock
    // out of the tree.
    RunOptions options(kFlagOn, true, false, row.component_text);
    options.lock_program = row.lock_program;
    SaverRun run(options);
    // Refusal means exit code 1 with nothing shown: no window named "quarlo", and the keyboard
    // left free.
    EXPECT_EQ(run.Quarlo().Wait(), 1);
    const std::string err = run.Quarlo().Stderr();
    EXPECT_NE(err.find("cannot lock the screen"), std::string::npos) << err;
    EXPECT_NE(err.find(row.says), std::string::npos) << err;
    EXPECT_TRUE(run.Server().Windows("quarlo").empty());
    EXPECT_FALSE(KeyboardHeldByAnother(run.Display()));
  }
}

TEST(LockGuard, ComponentReplacedDuringTheLockChangesNothing) {
  RunOptions options(kFlagOn, true, false);
  options.copied_component = true;
  SaverRun run(options);
  ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
  // As an upgrade does it: a new file renamed over the old one, here one that would not load.
  const fs::path replacement = run.ComponentFile().string() + ".new";
  std::ofstream(replacement) << "not a library";
  fs::rename(replacement, run.ComponentFile());
  // Killing the juggle makes the guard start a new one. The test passes only if that restart
  // reports no load failure.
  kill(ChildOf(run.Quarlo().Pid()), SIGKILL);
  ASSERT_TRUE(WaitUntil([&] {
    return run.Quarlo().Stderr().find("the juggle ended") != std::string::npos;
  })) << run.Quarlo().Stderr();
  EXPECT_TRUE(WaitUntil([&] { return Juggling(run); }));
  EXPECT_EQ(run.Quarlo().Stderr().find("cannot be loaded"), std::string::npos)
      << run.Quarlo().Stderr();
  EXPECT_TRUE(run.Unlock()) << run.Quarlo().Stderr();
}

TEST(LockGuard, TheSleepLockIsLetGoOnlyOnceTheScreenIsHeld) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  RunExtras extras;
  // The variable names the write end's number, and keep_fd lets quarlo inherit it.
  extras.env = {{"XSS_SLEEP_LOCK_FD", std::to_string(pipe_fds[1])}};
  extras.keep_fd = pipe_fds[1];
  SaverRun run({}, {}, std::move(extras));
  // The test's own copy is closed, so only the run holds the write end.
  close(pipe_fds[1]);
  // The write end closes when the last holder lets go: the lock, and never its child.
  pollfd end = {pipe_fds[0], POLLIN, 0};
  // poll reports POLLIN at end of file, which comes only once every write end is closed. By then,
  // within 10s, the grabs must already be held.
  ASSERT_EQ(poll(&end, 1, 10000), 1) << run.Quarlo().Stderr();
  EXPECT_TRUE(InputHeld(run));
  EXPECT_TRUE(run.Quarlo().Running());
  close(pipe_fds[0]);
  // The saver window may come up after the descriptor is let go, so the start is awaited only
  // here.
  ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
  EXPECT_TRUE(run.Unlock()) << run.Quarlo().Stderr();
}

TEST(LockGuard, ASetupDialogDoesNotKeepALockAwayAndASecondLockEndsAtOnce) {
  // Core files allowed where the lock starts, so that only the lock itself can forbid them.
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  const rlimit saved = core;
  // The soft limit is raised to 1 MiB, or to the hard limit if that is lower. A 0 seen in the run
  // then has to come from the run itself.
  core.rlim_cur = std::min<rlim_t>(core.rlim_max, 1 << 20);
  setrlimit(RLIMIT_CORE, &core);
  std::unique_ptr<Process> setup;
  std::map<std::string, std::string> run_env;
  SaverRun run({}, {},
               {{}, [&](const XServer& server, const std::map<std::string, std::string>& env) {
                  run_env = env;
                  setup = std::make_unique<Process>(
                      std::vector<std::string>{(BinDir() / "quarlo").string(), "/c"}, env);
                  ASSERT_TRUE(WaitUntil([&] { return !server.Windows("Quarlo Setup").empty(); }));
                }});
  ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
  EXPECT_TRUE(InputHeld(run));
  EXPECT_TRUE(setup->Running());
  // Neither the lock nor its child leaves a core file that would hold what was typed.
  EXPECT_EQ(CoreLimit(run.Quarlo().Pid()).substr(0, 2), "0 ");
  EXPECT_EQ(CoreLimit(ChildOf(run.Quarlo().Pid())).substr(0, 2), "0 ");
#if !defined(__SANITIZE_ADDRESS__)  // which turns core files off in every program it builds
  // The setup dialog keeps the raised limit, unlike the lock.
  EXPECT_NE(CoreLimit(setup->Pid()).substr(0, 2), "0 ");
#endif
  // The limit is restored before the second lock starts.
  setrlimit(RLIMIT_CORE, &saved);
  // A second /s with the same environment, started while the first run holds the screen, must exit
  // 0 and print nothing, and the first run must still hold the input.
  Process again({(BinDir() / "quarlo").string(), "/s"}, run_env);
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_EQ(again.Stderr(), "");
  EXPECT_TRUE(InputHeld(run));
  EXPECT_TRUE(run.Unlock()) << run.Quarlo().Stderr();
}

}  // namespace
}  // namespace quarlo::e2e
