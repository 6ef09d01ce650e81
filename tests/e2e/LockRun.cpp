/*
 * Sets up and drives one locked run: the constructor writes the run's registry file, password file
 * and PAM service, optionally builds a private tree holding a copy of the program, then assembles
 * the environment and starts quarlo /s. The other methods poll the X server for windows by title,
 * treating several windows with one title the same as none. They send keys and text through
 * xdotool. Tests call WaitStarted before anything that expects the saver window or the grabs.
 */
#include "LockRun.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>

#ifndef QUARLO_PAM_WRAPPER
#error "QUARLO_PAM_WRAPPER must name libpam_wrapper.so, and QUARLO_PAM_MATRIX pam_matrix.so"
#endif

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

// Replaces every `name` in text with value.
std::string Substitute(std::string text, const std::string& name, const std::string& value) {
  // Searching resumes after the inserted value, so a value that contains name is not replaced
  // again. For example, the default "auth required MATRIX\naccount required MATRIX\n" gets exactly
  // two replacements.
  for (auto at = text.find(name); at != std::string::npos;
       at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

}  // namespace

SaverRun::SaverRun(RunOptions options, const PamService& pam, RunExtras extras) {
  // The file uses CRLF line ends, with the flag line under the Desktop key.
  WriteText(m_state.Path() / "config" / "quarlo" / "user.reg",
            "REGEDIT4\r\n\r\n[Control Panel\\Desktop]\r\n" + options.flag_line + "\r\n");
  const fs::path passdb = m_state.Path() / "passdb";
  // One line user:password:quarlo, the file that pam_matrix reads through passdb= below.
  WriteText(passdb, UserName() + ":" + kRightPassword + ":quarlo\n");
  fs::create_directories(m_state.Path() / "pam.d");
  // Without pam_configured the pam.d folder stays empty, so the "quarlo" service does not exist.
  if (options.pam_configured) {
    const std::string matrix = std::string(QUARLO_PAM_MATRIX) + " passdb=" + passdb.string();
    std::string service = Substitute(pam.lines, "MATRIX", matrix);
    service = Substitute(service, "STATUS", QUARLO_STATUS_PAM_MODULE);
    service = Substitute(service, "STATE", m_state.Path().string());
    WriteText(m_state.Path() / "pam.d" / "quarlo", service);
  }
  fs::create_directories(m_state.Path() / "runtime");
  // The folder is owner-only (0700), as an XDG runtime folder has to be.
  fs::permissions(m_state.Path() / "runtime", fs::perms::owner_all);

  fs::path program = BinDir() / "quarlo";
  m_component = (BinDir() / QUARLO_COMPONENT_RELPATH / "PASSWORD.CPL").lexically_normal();
  // The copied program finds its components relative to its own location, which puts PASSWORD.CPL
  // and quarlo-lock under the test's control; each is present only when the options ask for it.
  if (!options.component) {
    // A tree of its own: the program finds its components beside itself.
    program = m_state.Path() / "tree" / "bin" / "quarlo";
    fs::create_directories(program.parent_path());
    fs::copy_file(BinDir() / "quarlo", program);
    const fs::path built = m_component;
    m_component =
        (program.parent_path() / QUARLO_COMPONENT_RELPATH / "PASSWORD.CPL").lexically_normal();
    if (!options.broken_component.empty()) WriteText(m_component, options.broken_component);
    fs::create_directories(m_component.parent_path());
    if (options.copied_component) fs::copy_file(built, m_component);
    if (options.lock_program) {
      fs::copy_file(built.parent_path() / "quarlo-lock", m_component.parent_path() / "quarlo-lock");
    }
  }
  // A preload given in extras goes after pam_wrapper. std::map insert keeps keys already present,
  // so any other key in extras wins over the defaults listed here.
  std::map<std::string, std::string> env = std::move(extras.env);
  std::string preload = QUARLO_PAM_WRAPPER;
  if (const auto more = env.extract("LD_PRELOAD")) preload += " " + more.mapped();
  env.insert({{"XDG_CONFIG_HOME", (m_state.Path() / "config").string()},
              {"XDG_RUNTIME_DIR", (m_state.Path() / "runtime").string()},
              {"LD_PRELOAD", preload},
              {"PAM_WRAPPER", "1"},
              {"PAM_WRAPPER_SERVICE_DIR", (m_state.Path() / "pam.d").string()},
              // A sanitizer build runs after the preloaded libraries; its leak report would
              // replace the exit code.
              {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}});
  env = m_server.Env(std::move(env));
  // The hook sees the final environment before quarlo starts.
  if (extras.before_start) extras.before_start(m_server, env);
  m_process = std::make_unique<Process>(std::vector<std::string>{program.string(), "/s"},
                                        std::move(env), extras.keep_fd);
}

bool SaverRun::WaitStarted() {
  return WaitUntil([&] {
           // The wait stops early if the process exits. Success also needs it to be running
           // afterwards, so an early exit returns false.
           return !m_process->Running() ||
                  (SaverWindow() != 0 && CursorVisible(Display()) == false);
         }) &&
         m_process->Running();
}

std::uint32_t SaverRun::WaitDialog() {
  std::uint32_t dialog = 0;
  WaitUntil([&] {
    const auto found = WindowsNamed(Display(), kDialogTitle);
    // Exactly one dialog counts; more than one is treated as none. The result is 0 after a timeout
    // or an exit.
    dialog = found.size() == 1 ? found[0] : 0;
    return dialog != 0 || !m_process->Running();
  });
  return dialog;
}

bool SaverRun::WaitDialogGone() {
  return WaitUntil([&] { return WindowsNamed(Display(), kDialogTitle).empty(); });
}

bool SaverRun::DialogUp() const { return !WindowsNamed(Display(), kDialogTitle).empty(); }

bool SaverRun::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"key", "--delay", "30"};
  args.insert(args.end(), keys.begin(), keys.end());
  return m_server.XDoTool(args);
}

bool SaverRun::Type(const std::string& text) const {
  return m_server.XDoTool({"type", "--delay", "30", text});
}

bool SaverRun::MoveTo(int x, int y) const {
  return m_server.XDoTool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

std::uint32_t SaverRun::SaverWindow() const {
  const auto windows = WindowsNamed(Display(), "Form1");
  return windows.size() == 1 ? windows.front() : 0;
}

std::uint32_t SaverRun::LockWindow() const {
  const auto windows = WindowsNamed(Display(), "quarlo");
  return windows.size() == 1 ? windows.front() : 0;
}

bool SaverRun::Unlock() {
#if defined(__SANITIZE_ADDRESS__)
  m_process->Kill(SIGTERM);
  return m_process->Wait(30s) == -SIGTERM;
#endif
  // Key "a" brings up the dialog, and the right password followed by Return must end the run with
  // code 0.
  if (!Keys({"a"}) || WaitDialog() == 0) return false;
  if (!Type(kRightPassword) || !Keys({"Return"})) return false;
  return m_process->Wait() == 0;
}

bool InputHeld(const SaverRun& run) {
  // Both grabs must be held by another client; one of the two is not enough.
  return KeyboardHeldByAnother(run.Display()) && PointerHeldByAnother(run.Display());
}

}  // namespace quarlo::e2e
