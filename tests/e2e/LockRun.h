// A full-screen run with a password in force, as the lock tests start it: the real quarlo and its
// PASSWORD.CPL on a private Xvfb, with real PAM through pam_wrapper and pam_matrix (a password
// file of the test's own; the machine's PAM is never touched).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "Harness.h"
#include "XProbe.h"

namespace quarlo::e2e {

// Shifted letters and a space: the lock passes on what each key types.
inline constexpr const char* kRightPassword = "Juggle 7 Cubes!";
inline constexpr const char* kDialogTitle = "Quarlo";
inline constexpr const char* kFlagOn = "\"ScreenSaveUsePassword\"=dword:00000001";

// A run with a password in force, which locks, and one without.
struct LockRow {
  const char* name;
  const char* flag_line;
  bool locked;
};
inline constexpr LockRow kLockRows[] = {
    {"password in force", kFlagOn, true},
    {"no password", "\"ScreenSaveUsePassword\"=dword:00000000", false},
};

struct RunOptions {
  // NOLINTNEXTLINE(google-explicit-constructor): rows of tables give the flag line alone
  RunOptions(std::string flag = kFlagOn, bool pam = true, bool with_component = true,
             std::string broken = {})
      : flag_line(std::move(flag)),
        pam_configured(pam),
        component(with_component),
        broken_component(std::move(broken)) {}

  std::string flag_line;         // the value line under [Control Panel\Desktop]
  bool pam_configured;           // a "quarlo" service in the PAM folder
  bool component;                // PASSWORD.CPL beside the program
  std::string broken_component;  // without it: a PASSWORD.CPL with this text instead
  // Without it: a copy of the real PASSWORD.CPL in the run's own tree, which a test may replace.
  bool copied_component = false;
  // Without it: the lock program in the run's own tree (beside where PASSWORD.CPL goes).
  bool lock_program = true;
};

// The "quarlo" service's lines, the rest as RunOptions has it. MATRIX stands for pam_matrix with
// the test's password file, STATUS for the module that answers with the status it is given.
struct PamService {
  std::string lines = "auth required MATRIX\naccount required MATRIX\n";
};

// What else a run is given: env adds to the program's environment (LD_PRELOAD after pam_wrapper);
// before_start runs once the server is up, with the environment the run gets; keep_fd is a
// descriptor the program inherits.
struct RunExtras {
  using BeforeStart =
      std::function<void(const XServer&, const std::map<std::string, std::string>& env)>;
  // NOLINTNEXTLINE(google-explicit-constructor): an environment alone is the usual extra
  RunExtras(std::map<std::string, std::string> more_env = {}, BeforeStart hook = {}, int fd = -1)
      : env(std::move(more_env)), before_start(std::move(hook)), keep_fd(fd) {}

  std::map<std::string, std::string> env;
  BeforeStart before_start;
  int keep_fd;
};

// One run of quarlo /s on a server of its own.
class SaverRun {
 public:
  explicit SaverRun(RunOptions options = {}, const PamService& pam = {}, RunExtras extras = {});

  [[nodiscard]] const XServer& Server() const { return m_server; }
  [[nodiscard]] const std::string& Display() const { return m_server.Display(); }
  [[nodiscard]] Process& Quarlo() { return *m_process; }
  [[nodiscard]] std::filesystem::path State() const { return m_state.Path(); }
  // Where the run finds PASSWORD.CPL.
  [[nodiscard]] std::filesystem::path ComponentFile() const { return m_component; }

  // The saver window is up and has hidden the cursor: the run has started.
  bool WaitStarted();
  // The password dialog's window, once it is up and the keys go to the run; 0 if it does not come.
  std::uint32_t WaitDialog();
  bool WaitDialogGone();
  [[nodiscard]] bool DialogUp() const;
  bool Keys(const std::vector<std::string>& keys) const;
  bool Type(const std::string& text) const;
  bool MoveTo(int x, int y) const;
  // The saver window ("Form1"); 0 while there is none.
  [[nodiscard]] std::uint32_t SaverWindow() const;
  // The lock's own window, which holds the run's windows; 0 while there is none.
  [[nodiscard]] std::uint32_t LockWindow() const;
  // The right password, typed into a dialog that a key brings up; true when the run then ends
  // with exit code 0. Under AddressSanitizer, which refuses pam_wrapper's way of loading PAM, the
  // run is ended by SIGTERM instead, as only the guard's own signal handling would end it.
  bool Unlock();

 private:
  XServer m_server;
  TempDir m_state;
  std::filesystem::path m_component;
  std::unique_ptr<Process> m_process;
};

// True while the run holds the screen: another client can take neither the keyboard nor the
// pointer.
[[nodiscard]] bool InputHeld(const SaverRun& run);

}  // namespace quarlo::e2e
