// A full-screen run with a password in force, as a user meets it: the password dialog over the
// juggle, what PAM says, the keys that reach it and no other program.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <tuple>

#include "LockRun.h"

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

// Pixels that differ between two grabs outside a rectangle.
bool ChangedOutside(const Image& a, const Image& b, const WindowGeometry& hole) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return false;
  for (std::int32_t y = 0; y < a.height; ++y) {
    for (std::int32_t x = 0; x < a.width; ++x) {
      const bool in_hole =
          x >= hole.x && x < hole.x + hole.width && y >= hole.y && y < hole.y + hole.height;
      if (!in_hole && a.At(x, y) != b.At(x, y)) return true;
    }
  }
  return false;
}

TEST(PasswordLock, TheDialogAsksOverTheJugglingAndOnlyTheRightPasswordEndsTheRun) {
  SaverRun run;
  ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
  ASSERT_NE(run.SaverWindow(), 0u);

  ASSERT_TRUE(run.Keys({"a"}));
  std::uint32_t dialog = run.WaitDialog();
  ASSERT_NE(dialog, 0u) << run.Quarlo().Stderr();
  EXPECT_EQ(CursorVisible(run.Display()), true);
  // The juggling goes on behind the dialog.
  const WindowGeometry box = Geometry(run.Display(), dialog);
  const Image first = run.Server().Grab();
  Image later;
  EXPECT_TRUE(WaitUntil([&] { return ChangedOutside(first, later = run.Server().Grab(), box); }));
  later.SavePng(BuildDir() / "tests" / "password-dialog.png");

  // A wrong password: the run goes on, the cursor hides again, and five moves do nothing.
  ASSERT_TRUE(run.Type("wrong password"));
  ASSERT_TRUE(run.Keys({"Return"}));
  ASSERT_TRUE(run.WaitDialogGone());
  EXPECT_TRUE(run.Quarlo().Running());
  EXPECT_TRUE(WaitUntil([&] { return CursorVisible(run.Display()) == false; }));
  for (int move = 1; move <= 5; ++move) {
    ASSERT_TRUE(run.MoveTo(100 + 40 * move, 100 + 30 * move));
    // Long enough for the saver to have seen the move on its own.
    std::this_thread::sleep_for(250ms);
    EXPECT_FALSE(run.DialogUp()) << "move " << move;
  }
  ASSERT_TRUE(run.MoveTo(700, 600));
  dialog = run.WaitDialog();
  ASSERT_NE(dialog, 0u) << "the sixth move checks again";

  ASSERT_TRUE(run.Type(kRightPassword));
  ASSERT_TRUE(run.Keys({"Return"}));
  EXPECT_EQ(run.Quarlo().Wait(), 0);
}

TEST(PasswordLock, EscAndCancelLetTheRunGoOn) {
  SaverRun run;
  ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
  for (const char* way : {"Escape", "Cancel"}) {
    SCOPED_TRACE(way);
    ASSERT_TRUE(run.Keys({"space"}));
    const std::uint32_t dialog = run.WaitDialog();
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(run.Type(kRightPassword));  // typed, never confirmed
    if (std::string(way) == "Escape") {
      ASSERT_TRUE(run.Keys({"Escape"}));
    } else {
      // Cancel is the right-hand button in the dialog's bottom-right corner.
      const WindowGeometry box = Geometry(run.Display(), dialog);
      ASSERT_TRUE(
          run.Server().XDoTool({"mousemove", "--sync", "--window", std::to_string(dialog),
                                std::to_string(box.width - 50), std::to_string(box.height - 24)}));
      ASSERT_TRUE(run.Server().XDoTool({"click", "1"}));
    }
    ASSERT_TRUE(run.WaitDialogGone());
    EXPECT_TRUE(run.Quarlo().Running());
    EXPECT_TRUE(WaitUntil([&] { return CursorVisible(run.Display()) == false; }));
    EXPECT_TRUE(InputHeld(run)) << "the lock holds the keyboard and the pointer";
  }
}

TEST(PasswordLock, WithoutAPasswordInForceTheFirstKeyEndsTheRun) {
  const struct {
    const char* name;
    RunOptions options;
  } kRows[] = {
      {"flag 0", {"\"ScreenSaveUsePassword\"=dword:00000000"}},
      {"flag stored as text", {"\"ScreenSaveUsePassword\"=\"1\""}},
      {"flag stored as bytes", {"\"ScreenSaveUsePassword\"=hex:01,00,00,00"}},
      {"no flag", {"\"SomethingElse\"=dword:00000001"}},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    SaverRun run(row.options);
    ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
    ASSERT_TRUE(run.Keys({"a"}));
    EXPECT_EQ(run.Quarlo().Wait(), 0);
    EXPECT_EQ(run.Quarlo().Stderr(), "");
  }
}

TEST(PasswordLock, PamThatGivesNoVerdictKeepsTheLockAndSaysWhy) {
  const struct {
    const char* name;
    bool configured;
    const char* lines;
  } kRows[] = {
      {"no service", false, ""},
      {"PAM_SYSTEM_ERR", true, "auth required STATUS system_err\n"},
      {"PAM_BUF_ERR", true, "auth required STATUS buf_err\n"},
      {"PAM_ABORT", true, "auth required STATUS abort\n"},
      {"a module that does not load", true,
       "auth required /nonexistent/pam_gone.so\naccount required MATRIX\n"},
      {"the account step fails", true,
       "auth required MATRIX\naccount required STATUS system_err\n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    SaverRun run({kFlagOn, row.configured, true}, {row.lines});
    ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
    ASSERT_TRUE(run.Keys({"a"}));
    ASSERT_NE(run.WaitDialog(), 0u);
    // Even the right password: without a verdict nothing opens.
    ASSERT_TRUE(run.Type(kRightPassword));
    ASSERT_TRUE(run.Keys({"Return"}));
    EXPECT_TRUE(WaitUntil([&] {
      return run.Quarlo().Stderr().find("could not be checked") != std::string::npos;
    })) << run.Quarlo().Stderr();
    // The dialog says so and stays for another try; Esc goes back to the locked juggle.
    ASSERT_NE(run.WaitDialog(), 0u) << "the dialog takes the keys again";
    ASSERT_TRUE(run.Keys({"Escape"}));
    ASSERT_TRUE(run.WaitDialogGone());
    EXPECT_TRUE(run.Quarlo().Running());
    EXPECT_TRUE(WaitUntil([&] { return CursorVisible(run.Display()) == false; }));
    EXPECT_TRUE(InputHeld(run)) << "still locked";
    const std::string err = run.Quarlo().Stderr();
    EXPECT_NE(err.find("PAM service \"quarlo\""), std::string::npos) << err;
    EXPECT_EQ(err.find(kRightPassword), std::string::npos) << "the password is never shown";
  }
}

TEST(PasswordLock, AnExpiredPasswordProvesTheUserAndEndsTheRun) {
  SaverRun run({kFlagOn, true, true},
               {"auth required MATRIX\naccount required STATUS new_authtok_reqd\n"});
  ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
  // A wrong password is still wrong.
  ASSERT_TRUE(run.Keys({"a"}));
  ASSERT_NE(run.WaitDialog(), 0u);
  ASSERT_TRUE(run.Type("wrong password"));
  ASSERT_TRUE(run.Keys({"Return"}));
  ASSERT_TRUE(run.WaitDialogGone());
  EXPECT_TRUE(run.Quarlo().Running());

  ASSERT_TRUE(run.Keys({"b"}));
  ASSERT_NE(run.WaitDialog(), 0u);
  ASSERT_TRUE(run.Type(kRightPassword));
  ASSERT_TRUE(run.Keys({"Return"}));
  EXPECT_EQ(run.Quarlo().Wait(), 0);
  const std::string err = run.Quarlo().Stderr();
  EXPECT_NE(err.find("has expired"), std::string::npos) << err;
}

// Another program's window that takes the focus and logs the keys it gets.
class KeyLogger {
 public:
  explicit KeyLogger(const XServer& server) : m_process({QUARLO_KEY_LOGGER}, server.Env()) {}
  // Its window id once it has the focus; empty if it never gets there.
  std::string WaitFocused() {
    std::string window;
    WaitUntil([&] {
      const std::string out = m_process.Stdout();
      const auto at = out.find("window ");
      const auto end = out.find('\n', at);
      if (at == std::string::npos || end == std::string::npos) return false;
      window = out.substr(at + 7, end - at - 7);
      return true;
    });
    return window;
  }
  [[nodiscard]] bool GotKeys() const {
    return m_process.Stdout().find("key ") != std::string::npos;
  }

 private:
  Process m_process;
};

TEST(PasswordLock, TheDialogGetsTheKeysEvenWhenAnotherProgramTakesTheFocus) {
  SaverRun run;
  ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
  ASSERT_TRUE(run.Keys({"a"}));
  ASSERT_NE(run.WaitDialog(), 0u);
  KeyLogger logger(run.Server());
  const std::string window = logger.WaitFocused();
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(std::to_string(InputFocus(run.Display())), window);
  ASSERT_TRUE(run.Type(kRightPassword));
  ASSERT_TRUE(run.Keys({"Return"}));
  EXPECT_EQ(run.Quarlo().Wait(), 0) << "every key reached the dialog\n" << run.Quarlo().Stderr();
  EXPECT_FALSE(logger.GotKeys());
}

TEST(PasswordLock, AnotherProgramGetsNoKeysWhileAPasswordIsInForce) {
  for (const LockRow& row : kLockRows) {
    SCOPED_TRACE(row.name);
    SaverRun run({row.flag_line});
    ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
    EXPECT_EQ(WaitUntil([&] { return KeyboardHeldByAnother(run.Display()); }, 2s), row.locked);

    // Another program's window takes the focus, then a key is pressed.
    KeyLogger logger(run.Server());
    const std::string window = logger.WaitFocused();
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(std::to_string(InputFocus(run.Display())), window);
    ASSERT_TRUE(run.Keys({"x"}));
    if (row.locked) {
      // The key went to the saver, which asks for the password.
      EXPECT_NE(run.WaitDialog(), 0u);
      EXPECT_FALSE(logger.GotKeys());
    } else {
      EXPECT_TRUE(WaitUntil([&] { return logger.GotKeys(); }));
      EXPECT_TRUE(run.Quarlo().Running());
    }
  }
}

TEST(PasswordLock, AGrabHeldByAnotherProgramEndsALockThatCannotBeHadAndWaitsForAShortOne) {
  // Held throughout: nothing that looks locked shows while the lock tries, then it ends.
  {
    std::unique_ptr<GrabHolder> holder;
    SaverRun run({}, {}, {{}, [&](const XServer& server, const auto&) {
                            holder = std::make_unique<GrabHolder>(server.Display());
                          }});
    ASSERT_TRUE(holder->Held());
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(run.Server().Windows("quarlo").empty()) << "shown while not held";
    EXPECT_EQ(run.Quarlo().Wait(30s), 1);
    const std::string err = run.Quarlo().Stderr();
    EXPECT_NE(err.find("cannot lock the screen"), std::string::npos) << err;
    EXPECT_NE(err.find("the keyboard (another program holds it)"), std::string::npos) << err;
  }
  // Let go soon after the start: the lock takes both and works as ever.
  {
    std::unique_ptr<GrabHolder> holder;
    SaverRun run({}, {}, {{}, [&](const XServer& server, const auto&) {
                            holder = std::make_unique<GrabHolder>(server.Display());
                          }});
    ASSERT_TRUE(holder->Held());
    std::this_thread::sleep_for(1s);
    holder->Release();
    ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
    EXPECT_TRUE(InputHeld(run));
    EXPECT_TRUE(run.Unlock()) << run.Quarlo().Stderr();
  }
}

TEST(PasswordLock, ACloseRequestToTheSaverWindowIsInputForThePasswordCheck) {
  for (const LockRow& row : kLockRows) {
    SCOPED_TRACE(row.name);
    SaverRun run({row.flag_line});
    ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
    ASSERT_TRUE(SendCloseRequest(run.Display(), run.SaverWindow()));
    if (!row.locked) {
      EXPECT_EQ(run.Quarlo().Wait(), 0);
      continue;
    }
    ASSERT_NE(run.WaitDialog(), 0u) << "the request asks for the password";
    EXPECT_TRUE(run.Quarlo().Running());
    ASSERT_TRUE(run.Keys({"Escape"}));
    ASSERT_TRUE(run.WaitDialogGone());
    EXPECT_TRUE(run.Quarlo().Running());
    EXPECT_TRUE(InputHeld(run));
    ASSERT_TRUE(SendCloseRequest(run.Display(), run.SaverWindow()));
    ASSERT_NE(run.WaitDialog(), 0u);
    ASSERT_TRUE(run.Type(kRightPassword));
    ASSERT_TRUE(run.Keys({"Return"}));
    EXPECT_EQ(run.Quarlo().Wait(), 0);
  }
}

TEST(PasswordLock, AnErrorInAHandlerIsReportedAndTheRunStaysLocked) {
  SaverRun run({}, {}, {{{"LD_PRELOAD", QUARLO_HANDLER_FAULTS}}});
  ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
  // The 20th tick fails; it says so and the juggle goes on, with no box that nobody could see.
  EXPECT_TRUE(WaitUntil([&] {
    return run.Quarlo().Stderr().find("test fault in the timer handler") != std::string::npos;
  })) << run.Quarlo().Stderr();
  EXPECT_TRUE(WindowsNamed(run.Display(), "Application Error").empty());
  EXPECT_TRUE(InputHeld(run)) << "still locked";

  // A key whose handler fails: reported, and nothing ends.
  ASSERT_TRUE(run.Keys({"x"}));
  EXPECT_TRUE(WaitUntil([&] {
    return run.Quarlo().Stderr().find("test fault in the input handler") != std::string::npos;
  })) << run.Quarlo().Stderr();
  EXPECT_TRUE(run.Quarlo().Running());
  EXPECT_FALSE(run.DialogUp());
  EXPECT_TRUE(InputHeld(run));

  // The lock still asks for the password and opens only for the right one.
  EXPECT_TRUE(run.Unlock()) << run.Quarlo().Stderr();
}

TEST(PasswordLock, AWaylandSessionIsNeverLockedThroughX11) {
  // A Wayland session whose compositor the run cannot reach: the X server (XWayland there) could
  // not keep the input from Wayland programs, so nothing is shown through it.
  const std::map<std::string, std::string> kWayland = {{"WAYLAND_DISPLAY", "wayland-quarlo-test"},
                                                       {"XDG_SESSION_TYPE", "wayland"}};
  // Known as a Wayland session only by its type: a show goes through X11, a lock does not.
  const std::map<std::string, std::string> kTypeOnly = {{"XDG_SESSION_TYPE", "wayland"}};
  {
    SCOPED_TRACE("session type only, no password: a show");
    SaverRun run({"\"ScreenSaveUsePassword\"=dword:00000000"}, {}, {kTypeOnly});
    ASSERT_TRUE(run.WaitStarted()) << run.Quarlo().Stderr();
    ASSERT_TRUE(run.Keys({"a"}));
    EXPECT_EQ(run.Quarlo().Wait(), 0);
  }
  for (const auto& [name, env, says] :
       {std::tuple{"session type only, password in force", kTypeOnly, "cannot lock"},
        std::tuple{"compositor gone", kWayland, "wayland-quarlo-test"}}) {
    SCOPED_TRACE(name);
    SaverRun run({}, {}, {env});
    EXPECT_EQ(run.Quarlo().Wait(), 1);
    EXPECT_TRUE(run.Server().Windows("quarlo").empty());
    const std::string err = run.Quarlo().Stderr();
    EXPECT_NE(err.find("Wayland"), std::string::npos) << err;
    EXPECT_NE(err.find(says), std::string::npos) << err;
  }
}

TEST(PasswordLock, EachDisplayHasItsOwnSaver) {
  const XServer first;
  const XServer second;
  ASSERT_TRUE(first.Ok() && second.Ok());
  const TempDir state;
  fs::create_directories(state.Path() / "runtime");
  fs::permissions(state.Path() / "runtime", fs::perms::owner_all);
  const std::map<std::string, std::string> env = {
      {"XDG_CONFIG_HOME", (state.Path() / "config").string()},
      {"XDG_RUNTIME_DIR", (state.Path() / "runtime").string()}};
  const std::string program = (BinDir() / "quarlo").string();
  // A setup dialog on the first display does not keep a run from the second.
  Process setup({program, "/c"}, first.Env(env));
  ASSERT_TRUE(WaitUntil([&] { return !first.Windows("Quarlo Setup").empty(); }));
  Process run({program, "/s"}, second.Env(env));
  ASSERT_TRUE(WaitUntil([&] { return !second.Windows("Form1").empty() || !run.Running(); }))
      << run.Stderr();
  EXPECT_TRUE(run.Running());
  // On one display, one saver: a second run there ends at once.
  Process again({program, "/s"}, second.Env(env));
  EXPECT_EQ(again.Wait(), 0);
  Process another_setup({program, "/c"}, first.Env(env));
  EXPECT_EQ(another_setup.Wait(), 0);
  EXPECT_TRUE(run.Running());
  EXPECT_TRUE(setup.Running());
}

}  // namespace
}  // namespace quarlo::e2e
