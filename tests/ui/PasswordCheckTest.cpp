// GetPassword's outcomes: the registry flag as the user's registry file holds it, and each of the
// stand-in password components, loaded for real from a component folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FakeSaverHost.h"
#include "TempConfigHome.h"
#include "platform/PasswordComponents.h"
#include "ui/SaverForm.h"

#ifndef QUARLO_TEST_COMPONENTS_DIR
#error "QUARLO_TEST_COMPONENTS_DIR must name the folder of the test components"
#endif

namespace quarlo {
namespace {

using testing::FakeSaverHost;

// What the component saw: the window it was given and the cursor counter at that moment.
struct Call {
  std::uint64_t window;
  int counter;
  friend bool operator==(const Call&, const Call&) = default;
};

struct Recorder {
  static inline VerifyScreenSavePwdFunction component = nullptr;
  static inline const FakeSaverHost* host = nullptr;
  static inline std::vector<Call> calls;

  // Stands between the check and the component's entry point.
  static bool Verify(std::uint64_t window) {
    calls.push_back({window, host->counter});
    return component(window);
  }
};

const std::string kHeader = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n";

std::string Flag(const std::string& value) {
  return kHeader + "\"ScreenSaveUsePassword\"=" + value + "\r\n";
}

class PasswordCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::component = nullptr;
    Recorder::host = &m_host;
    Recorder::calls.clear();
    m_host.counter = -1;  // as after the first activation
  }

  // The real registry and loader; only the component folder is the test's.
  PasswordPlatform Platform(std::string directory) {
    PasswordPlatform platform;
    platform.SystemDirectory = [directory] { return directory; };
    platform.Load = [this](const std::string& path) {
      m_load_attempts.push_back(path);
      const ModuleHandle module = LoadModule(path);
      if (module != nullptr) ++m_loaded;
      return module;
    };
    platform.Find = [](ModuleHandle module, const std::string& name) -> ProcAddress {
      const ProcAddress entry = ModuleEntry(module, name);
      if (entry == nullptr) return nullptr;
      Recorder::component = reinterpret_cast<VerifyScreenSavePwdFunction>(entry);
      return reinterpret_cast<ProcAddress>(&Recorder::Verify);
    };
    platform.Free = [this](ModuleHandle module) {
      ++m_freed;
      UnloadModule(module);
    };
    return platform;
  }

  // Runs one check in a run; true when it closed the window.
  bool Check(std::string directory, bool errors_close = true) {
    Scene scene;
    PasswordPlatform platform = Platform(std::move(directory));
    platform.ErrorsClose = errors_close;
    TForm1 form(scene, smRun, m_host, std::move(platform));
    form.GetPassword();
    EXPECT_EQ(form.MovesToIgnore, 5);
    return m_host.closes > 0;
  }

  static std::string Component(const std::string& kind) {
    return std::string(QUARLO_TEST_COMPONENTS_DIR) + "/" + kind;
  }

  TempConfigHome m_config;
  FakeSaverHost m_host;
  std::vector<std::string> m_load_attempts;
  int m_loaded = 0;
  int m_freed = 0;
};

enum class Folder { True, False, Throw, NoEntry, Empty, Unknown };

struct OutcomeCase {
  const char* name;
  std::optional<std::string> registry;  // nullopt: no registry file
  Folder folder;
  bool closes;
  bool guarded;  // the cursor was shown for the check and hidden again
  bool loads;    // the component was loaded, and unloaded
  bool verifies;
};

class OutcomeTest : public PasswordCheckTest, public ::testing::WithParamInterface<OutcomeCase> {
 protected:
  std::string Directory(Folder folder) const {
    switch (folder) {
      case Folder::True:
        return Component("true");
      case Folder::False:
        return Component("false");
      case Folder::Throw:
        return Component("throw");
      case Folder::NoEntry:
        return Component("noentry");
      case Folder::Empty:
        return m_config.Path().string();
      case Folder::Unknown:
        break;
    }
    return {};
  }
};

TEST_P(OutcomeTest, EndsTheRunUnlessTheComponentRefusesThePassword) {
  const OutcomeCase& c = GetParam();
  if (c.registry) m_config.Write("user.reg", *c.registry);
  EXPECT_EQ(Check(Directory(c.folder)), c.closes);

  std::vector<std::string> log;
  if (c.guarded) log = {"ShowCursor(true)", "ShowCursor(false)"};
  if (c.closes) log.emplace_back("Close");
  EXPECT_EQ(m_host.log, log);
  EXPECT_EQ(m_host.counter, -1);  // hidden again, whatever happened
  EXPECT_EQ(m_loaded, c.loads ? 1 : 0);
  EXPECT_EQ(m_freed, m_loaded);
  const std::vector<Call> calls =
      c.verifies ? std::vector<Call>{{FakeSaverHost::kWindow, 0}} : std::vector<Call>{};
  EXPECT_EQ(Recorder::calls, calls);  // the owner window, with the cursor shown
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"NoRegistryFile", std::nullopt, Folder::False, true, false, false, false},
        OutcomeCase{"NoDesktopKey",
                    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\r\n"
                    "\"ScreenSaveUsePassword\"=dword:00000001\r\n",
                    Folder::False, true, false, false, false},
        OutcomeCase{"NoValue", kHeader + "\"ScreenSaveActive\"=\"1\"\r\n", Folder::False, true,
                    true, false, false},
        OutcomeCase{"FlagZero", Flag("dword:00000000"), Folder::False, true, true, false, false},
        OutcomeCase{"FlagAsString", Flag("\"1\""), Folder::False, true, true, false, false},
        OutcomeCase{"FlagAsBytes", Flag("hex:01,00,00,00"), Folder::False, true, true, false,
                    false},
        OutcomeCase{"ComponentConfirms", Flag("dword:00000001"), Folder::True, true, true, true,
                    true},
        OutcomeCase{"ComponentRefuses", Flag("dword:00000001"), Folder::False, false, true, true,
                    true},
        OutcomeCase{"AnyNonZeroFlag", Flag("dword:ffffffff"), Folder::False, false, true, true,
                    true},
        OutcomeCase{"ComponentThrows", Flag("dword:00000001"), Folder::Throw, true, true, true,
                    true},
        OutcomeCase{"ComponentWithoutEntryPoint", Flag("dword:00000001"), Folder::NoEntry, true,
                    true, true, false},
        OutcomeCase{"NoComponentInTheFolder", Flag("dword:00000001"), Folder::Empty, true, true,
                    false, false},
        OutcomeCase{"ComponentFolderUnknown", Flag("dword:00000001"), Folder::Unknown, true, true,
                    false, false},
        // A file that is there but says nothing readable: a password may be in force.
        OutcomeCase{"DamagedFile", "REGEDIT\r\n\"ScreenSaveUsePassword\"=dword:00000000\r\n",
                    Folder::False, false, true, true, true},
        OutcomeCase{"DamagedFlagLine", Flag("dword:0000000g"), Folder::False, false, true, true,
                    true},
        OutcomeCase{"EmptyFile", "", Folder::False, false, true, true, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// In a lock (errors keep the run) only a readable flag of 0 or the right password ends it.
TEST_F(PasswordCheckTest, ALockEndsOnlyOnAReadableZeroOrTheRightPassword) {
  const struct {
    const char* name;
    std::string registry;
    const char* kind;
    bool closes;
  } kRows[] = {
      {"flag 0", Flag("dword:00000000"), "false", true},
      {"no value", kHeader + "\"ScreenSaveActive\"=\"1\"\r\n", "false", false},
      {"flag as text", Flag("\"1\""), "false", false},
      {"no key", "REGEDIT4\r\n", "false", false},
      {"component throws", Flag("dword:00000001"), "throw", false},
      {"component refuses", Flag("dword:00000001"), "false", false},
      {"component confirms", Flag("dword:00000001"), "true", true},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    m_config.Write("user.reg", row.registry);
    m_host.closes = 0;
    EXPECT_EQ(Check(Component(row.kind), false), row.closes);
    EXPECT_EQ(m_host.counter, -1);
  }
}

TEST_F(PasswordCheckTest, ComponentPathGetsOneSlash) {
  m_config.Write("user.reg", Flag("dword:00000001"));
  EXPECT_FALSE(Check(Component("false")));
  EXPECT_FALSE(Check(Component("false") + "/"));
  const std::string path = Component("false") + "/PASSWORD.CPL";
  EXPECT_EQ(m_load_attempts, (std::vector<std::string>{path, path}));
}

TEST_F(PasswordCheckTest, NoFolderMeansNothingIsLoaded) {
  m_config.Write("user.reg", Flag("dword:00000001"));
  EXPECT_TRUE(Check(""));
  EXPECT_TRUE(m_load_attempts.empty());
}

// An administrator may make the key read-only; that must not turn the password off.
TEST_F(PasswordCheckTest, ReadOnlyRegistryStillHoldsThePasswordInForce) {
  const auto file = m_config.Write("user.reg", Flag("dword:00000001"));
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(Check(Component("false")));
  EXPECT_EQ(Recorder::calls.size(), 1U);
}

TEST_F(PasswordCheckTest, RegistryThatCannotBeCreatedEndsTheRun) {
  Scene scene;
  PasswordPlatform platform = Platform(Component("false"));
  platform.CreateRegistry = []() -> std::unique_ptr<TRegistry> {
    throw std::runtime_error("no registry");
  };
  TForm1 form(scene, smRun, m_host, std::move(platform));
  form.GetPassword();
  EXPECT_EQ(m_host.log, std::vector<std::string>{"Close"});
}

// After a check that let the run go on, the cursor is hidden again and the next check works.
TEST_F(PasswordCheckTest, RefusedChecksCanRepeat) {
  m_config.Write("user.reg", Flag("dword:00000001"));
  Scene scene;
  TForm1 form(scene, smRun, m_host, Platform(Component("false")));
  form.FormKeyPress();
  form.FormKeyPress();
  EXPECT_EQ(m_host.closes, 0);
  EXPECT_EQ(m_host.counter, -1);
  EXPECT_EQ(Recorder::calls.size(), 2U);
  EXPECT_EQ(m_loaded, 2);
  EXPECT_EQ(m_freed, 2);
}

}  // namespace
}  // namespace quarlo
