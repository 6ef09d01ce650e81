// The setup dialog as a user meets it: started by the configure command lines, driven with the
// keyboard and mouse under a private X server, judged by the settings file it leaves.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "Harness.h"

namespace quarlo::e2e {
namespace {

const std::string kHeader = "[Screen Saver.Quarlo Screen Saver]\r\n";
const std::string kTitle = "Quarlo Setup";

// One run of quarlo on its own X server, with its own settings and runtime folders.
class Session {
 public:
  explicit Session(const std::vector<std::string>& args = {},
                   std::map<std::string, std::string> env = {}) {
    std::filesystem::permissions(m_runtime.Path(), std::filesystem::perms::owner_all);
    env["XDG_CONFIG_HOME"] = m_config.Path().string();
    env["XDG_RUNTIME_DIR"] = m_runtime.Path().string();
    m_env = m_server.Env(env);
    m_env["QT_QPA_PLATFORM"] = "xcb";  // even when the tests themselves run offscreen
    m_args = {(BinDir() / "quarlo").string()};
    m_args.insert(m_args.end(), args.begin(), args.end());
  }

  [[nodiscard]] std::filesystem::path File() const {
    return m_config.Path() / "quarlo" / "QuarloSS.INI";
  }
  void Put(const std::string& content) const {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << content;
  }
  [[nodiscard]] std::string Get() const {
    std::ostringstream content;
    content << std::ifstream(File(), std::ios::binary).rdbuf();
    return content.str();
  }

  // Starts quarlo and waits for the dialog; gives it the keyboard (there is no window manager).
  bool Start() {
    if (!m_server.Ok()) return false;
    m_process = std::make_unique<Process>(m_args, m_env);
    if (!WaitUntil([&] { return DialogWindows().size() == 1; }, 20s)) return false;
    m_window = std::to_string(DialogWindows().front());
    return m_server.XDoTool({"windowfocus", "--sync", m_window});
  }
  [[nodiscard]] std::vector<std::uint32_t> DialogWindows() const {
    return m_server.Windows(kTitle);
  }
  bool Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"key", "--clearmodifiers"};
    args.insert(args.end(), keys.begin(), keys.end());
    return m_server.XDoTool(args);
  }
  bool Type(const std::string& text) const { return m_server.XDoTool({"type", text}); }
  // A click at a point of the dialog's client area, in the form's 96-dpi pixels.
  bool Click(int x, int y) const {
    return m_server.XDoTool({"mousemove", "--sync", "--window", m_window, std::to_string(x),
                             std::to_string(y)}) &&
           m_server.XDoTool({"click", "1"});
  }
  // Exit code once quarlo has ended; nullopt while it runs.
  std::optional<int> Exit() { return m_process->Wait(20s); }
  [[nodiscard]] Process& Quarlo() { return *m_process; }
  [[nodiscard]] const XServer& Server() const { return m_server; }
  [[nodiscard]] const std::string& Window() const { return m_window; }

 private:
  XServer m_server;
  TempDir m_config;
  TempDir m_runtime;
  std::map<std::string, std::string> m_env;
  std::vector<std::string> m_args;
  std::unique_ptr<Process> m_process;
  std::string m_window;
};

// Points inside the controls, in the form's 96-dpi client coordinates.
constexpr std::pair<int, int> kOkButton = {85, 116};
constexpr std::pair<int, int> kWireFrame = {136 + 24 + 8, 8 + 24 + 8};

TEST(SetupDialog, EveryConfigureCommandLineOpensItAndEscSavesNothing) {
  const std::vector<std::vector<std::string>> command_lines = {{}, {"/c"}, {"/c:1234"}, {"c"}};
  for (const auto& args : command_lines) {
    const std::string name = args.empty() ? "(none)" : args[0];
    Session session(args);
    ASSERT_TRUE(session.Start()) << name;
    ASSERT_TRUE(session.Keys({"Escape"})) << name;
    EXPECT_EQ(session.Exit(), 0) << name;
    EXPECT_FALSE(std::filesystem::exists(session.File())) << name;
  }
}

TEST(SetupDialog, TypedNumberIsStoredInRangeWithEnterOrTheMouse) {
  struct Case {
    const char* typed;
    bool with_mouse;
    const char* saved;
  };
  const std::vector<Case> cases = {
      {"2000", false, "1000"},
      {"2000", true, "1000"},
      {"", false, "1"},
  };
  for (const Case& c : cases) {
    Session session;
    ASSERT_TRUE(session.Start()) << c.typed;
    ASSERT_TRUE(session.Keys({"ctrl+a", "BackSpace"})) << c.typed;
    if (*c.typed != '\0') {
      ASSERT_TRUE(session.Type(c.typed)) << c.typed;
    }
    if (c.with_mouse) {
      ASSERT_TRUE(session.Click(kOkButton.first, kOkButton.second)) << c.typed;
    } else {
      ASSERT_TRUE(session.Keys({"Return"})) << c.typed;
    }
    EXPECT_EQ(session.Exit(), 0) << c.typed;
    EXPECT_EQ(session.Get(), kHeader + "NumCubes1=" + c.saved + "\r\nRendered1=1\r\n") << c.typed;
  }
}

TEST(SetupDialog, WireFrameAndOkStoresRenderedZero) {
  Session session;
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Click(kWireFrame.first, kWireFrame.second));
  ASSERT_TRUE(session.Keys({"Return"}));
  EXPECT_EQ(session.Exit(), 0);
  EXPECT_EQ(session.Get(), kHeader + "NumCubes1=6\r\nRendered1=0\r\n");
}

TEST(SetupDialog, TheKeyboardAloneChangesTheCubeType) {
  Session session;
  ASSERT_TRUE(session.Start());
  // Field, OK, Cancel, then the checked "Rendered"; Up chooses "Wire-frame", Enter is OK.
  ASSERT_TRUE(session.Keys({"Tab", "Tab", "Tab", "Up", "Return"}));
  EXPECT_EQ(session.Exit(), 0);
  EXPECT_EQ(session.Get(), kHeader + "NumCubes1=6\r\nRendered1=0\r\n");
}

// The field shows the loaded number: End and BackSpace drop its last digit before OK.
TEST(SetupDialog, LoadedSettingsAreShownInRange) {
  struct Case {
    const char* file;
    const char* saved;
  };
  const std::vector<Case> cases = {
      {"NumCubes1=5000\r\nRendered1=0\r\n", "NumCubes1=100\r\nRendered1=0\r\n"},
      {"NumCubes1=42\r\n", "NumCubes1=4\r\nRendered1=1\r\n"},
  };
  for (const Case& c : cases) {
    Session session;
    session.Put(kHeader + c.file);
    ASSERT_TRUE(session.Start()) << c.file;
    ASSERT_TRUE(session.Keys({"End", "BackSpace", "Return"})) << c.file;
    EXPECT_EQ(session.Exit(), 0) << c.file;
    EXPECT_EQ(session.Get(), kHeader + c.saved) << c.file;
  }
}

TEST(SetupDialog, UnwritableSettingsShowAnErrorBoxAndTheDialogStaysOpen) {
  Session session;
  std::filesystem::create_directories(session.File());  // a folder where the file should be
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Keys({"Return"}));
  ASSERT_TRUE(WaitUntil([&] { return session.DialogWindows().size() == 2; }, 20s));
  session.Server().Grab().SavePng(BuildDir() / "setup-dialog-error.png");
  EXPECT_TRUE(session.Quarlo().Running());
  // Closing the error box leaves the dialog.
  for (const std::uint32_t window : session.DialogWindows()) {
    if (std::to_string(window) != session.Window()) {
      ASSERT_TRUE(session.Server().XDoTool({"windowfocus", "--sync", std::to_string(window)}));
    }
  }
  ASSERT_TRUE(session.Keys({"Return"}));
  ASSERT_TRUE(WaitUntil([&] { return session.DialogWindows().size() == 1; }, 20s));
  EXPECT_TRUE(session.Quarlo().Running());
}

// The client area is the form's 264 x 137 at 96 dpi, grown with the screen's dpi, and centred.
TEST(SetupDialog, IsCentredAtTheFormSizeForTheScreensDpi) {
  struct Case {
    const char* dpi;
    const char* geometry;
  };
  const std::vector<Case> cases = {
      {"96", "Position: 380,315 (screen: 0)\n  Geometry: 264x137\n"},
      {"144", "Position: 314,281 (screen: 0)\n  Geometry: 396x206\n"},
  };
  for (const Case& c : cases) {
    Session session({}, {{"QT_FONT_DPI", c.dpi}});
    ASSERT_TRUE(session.Start()) << c.dpi;
    const CommandResult result =
        RunCommand({"xdotool", "getwindowgeometry", session.Window()}, session.Server().Env());
    EXPECT_NE(result.out.find(c.geometry), std::string::npos) << c.dpi << ": " << result.out;
    session.Server().Grab().SavePng(BuildDir() / ("setup-dialog-" + std::string(c.dpi) + ".png"));
  }
}

}  // namespace
}  // namespace quarlo::e2e
