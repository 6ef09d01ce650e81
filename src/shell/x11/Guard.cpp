#include "shell/x11/Guard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/InstanceLock.h"
#include "platform/PasswordComponents.h"
#include "platform/Paths.h"
#include "platform/x11/XcbOwned.h"
#include "shell/x11/GuardChild.h"
#include "shell/x11/GuardKeyboard.h"
#include "shell/x11/GuardScreen.h"

namespace quarlo {
namespace {

using std::chrono::milliseconds;

// How often the window's place and the grabs are checked without an event asking for it: events
// ask at once for what another client can do, this catches what no event tells of.
constexpr milliseconds kKeepPeriod{1000};
// A child that says nothing for this long has hung; it says "alive" every second.
constexpr milliseconds kHangLimit{6000};
// A child that lived this long was not dying at its start: restarts begin again without a pause.
constexpr milliseconds kSteadyLife{10000};
// How long a lost X connection is given to come back before the lock gives up.
constexpr milliseconds kReconnectPatience{5000};

void Say(const std::string& text) { std::fprintf(stderr, "quarlo: %s\n", text.c_str()); }

// Neither a core file nor another process of the user may read the lock's memory; the child sets
// the same for itself (an exec resets it).
void HideMemory() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// The password component, opened once: every child loads this file, so that an upgrade that
// replaces it during the lock changes nothing. Checked in a throw-away process, which alone loads
// it: PAM and the toolkit never enter the guard.
int OpenComponent(std::string& reason) {
  // Beside the lock program, which lives in the component folder.
  const std::filesystem::path folder = ExecutableDirectory();
  if (folder.empty()) {
    reason = "the lock program's own folder is unknown, so the password component cannot be found";
    return -1;
  }
  const std::string path = (folder / kPasswordComponent).string();
  const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) {
    reason = "the password component " + path + " cannot be opened (" + std::strerror(errno) + ")";
    return -1;
  }
  const int fd = fcntl(opened, F_DUPFD_CLOEXEC, 10);
  close(opened);
  if (fd < 0) {
    reason = "the password component cannot be kept open";
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string kept = "/proc/self/fd/" + std::to_string(fd);
    void* module = dlopen(kept.c_str(), RTLD_NOW | RTLD_LOCAL);
    _exit(module != nullptr && dlsym(module, kVerifyEntryPoint) != nullptr ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    close(fd);
    reason = "the password component " + path + " cannot be loaded (a broken install?)";
    return -1;
  }
  return fd;
}

// xss-lock's --transfer-sleep-lock: the system may sleep once the screen is held.
void ReleaseSleepLock() {
  const char* text = std::getenv("XSS_SLEEP_LOCK_FD");
  if (text == nullptr) return;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  if (end != text && *end == '\0' && fd > 2 && fd < 65536) close(static_cast<int>(fd));
  unsetenv("XSS_SLEEP_LOCK_FD");
}

int SignalDescriptor() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&signals, number);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

enum class LockEnd { kUnlocked, kDisplayLost, kSignalled };

// Ends the process by the signal that asked for it, as a program without a handler would end.
[[noreturn]] void EndBySignal(int number) {
  signal(number, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, number);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(number);
  _exit(128 + number);
}

// One connection's worth of the lock: the loop over the X connection, the child's channel, the
// signals and the clock.
class Lock {
 public:
  Lock(GuardScreen& screen, GuardKeyboard& keyboard, int program_fd, int component_fd,
       int signal_fd)
      : m_screen(screen),
        m_keyboard(keyboard),
        m_program_fd(program_fd),
        m_component_fd(component_fd),
        m_signal_fd(signal_fd) {}
  ~Lock() { StopChild(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // The signal that ended the lock, after Run() said kSignalled.
  [[nodiscard]] int EndingSignal() const { return m_signal; }

  LockEnd Run() {
    m_next_child = GuardClock::now();
    m_next_keep = GuardClock::now() + kKeepPeriod;
    while (true) {
      if (m_screen.WindowDestroyed()) {
        // The children drew inside the old window: a new one, and a new child in it.
        m_screen.Cover();
        StopChild();
      }
      if (m_child.pid < 0 && GuardClock::now() >= m_next_child) StartChild();
      // What earlier round trips read ahead sits in xcb's queue, where poll cannot see it.
      if (!XEvents()) return LockEnd::kDisplayLost;
      xcb_flush(m_screen.Connection());

      pollfd fds[3] = {{xcb_get_file_descriptor(m_screen.Connection()), POLLIN, 0},
                       {m_signal_fd, POLLIN, 0},
                       {m_child.channel, POLLIN, 0}};
      const nfds_t count = m_child.channel >= 0 ? 3 : 2;
      if (poll(fds, count, TimeoutMs()) < 0 && errno != EINTR) return LockEnd::kDisplayLost;

      if (std::optional<LockEnd> end = Signals()) return *end;
      if (m_child.channel >= 0) ChildMessages();
      if (!XEvents()) return LockEnd::kDisplayLost;
      if (m_unlocked) return LockEnd::kUnlocked;
      if (GuardClock::now() >= m_next_keep) Keep();
      WatchChild();
      if (m_screen.Lost()) return LockEnd::kDisplayLost;
    }
  }

 private:
  int TimeoutMs() const {
    GuardClock::time_point next = m_next_keep;
    if (m_child.pid < 0) next = std::min(next, m_next_child);
    if (m_child.pid >= 0) next = std::min(next, m_child.last_heard + kHangLimit);
    const auto wait = std::chrono::duration_cast<milliseconds>(next - GuardClock::now());
    return static_cast<int>(std::clamp<milliseconds::rep>(wait.count() + 1, 0, 1000));
  }

  void Keep() {
    m_next_keep = GuardClock::now() + kKeepPeriod;
    const std::string missing = m_screen.Keep();
    if (missing != m_missing) {
      // Said once per change: a program that keeps a grab away from the lock is worth knowing of.
      if (!missing.empty()) {
        Say("another program took " + missing + "; the screen stays locked, taking it back");
      } else if (!m_missing.empty()) {
        Say("the keyboard and the pointer are held again");
      }
      m_missing = missing;
    }
  }

  void StartChild() {
    std::string reason;
    if (!StartGuardChild(m_program_fd, m_screen.Window(), m_component_fd, m_child, reason)) {
      Say(reason + "; the screen stays locked, trying again");
      m_next_child = GuardClock::now() + RestartPause(++m_failures + 1);
    }
  }

  void StopChild() {
    if (m_child.pid < 0) return;
    kill(m_child.pid, SIGKILL);
    int status = 0;
    waitpid(m_child.pid, &status, 0);
    ForgetChild();
  }

  void ForgetChild() {
    if (m_child.channel >= 0) close(m_child.channel);
    m_child = GuardChild{};
  }

  // A child that stopped answering is ended; its end is handled as any other.
  void WatchChild() {
    if (m_child.pid < 0 || GuardClock::now() - m_child.last_heard < kHangLimit) return;
    Say("the juggle stopped answering; ending it (the screen stays locked)");
    kill(m_child.pid, SIGKILL);
    m_child.last_heard = GuardClock::now();  // said once; SIGCHLD follows
  }

  void ChildEnded(int status) {
    const bool lived_long = GuardClock::now() - m_child.started >= kSteadyLife;
    if (m_child.close_asked && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      m_unlocked = true;
      ForgetChild();
      return;
    }
    m_failures = lived_long ? 1 : m_failures + 1;
    const milliseconds pause = RestartPause(m_failures);
    Say("the juggle ended (" + DescribeEnd(status) +
        "); the screen stays locked, starting it again" +
        (pause.count() > 0 ? " in " + std::to_string(pause.count()) + " ms" : ""));
    m_next_child = GuardClock::now() + pause;
    ForgetChild();
  }

  std::optional<LockEnd> Signals() {
    signalfd_siginfo info{};
    while (read(m_signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo != SIGCHLD) {
        m_signal = static_cast<int>(info.ssi_signo);
        Say("ended by signal " + std::to_string(m_signal) + "; the screen is no longer locked");
        return LockEnd::kSignalled;
      }
    }
    int status = 0;
    while (m_child.pid >= 0 && waitpid(m_child.pid, &status, WNOHANG) == m_child.pid) {
      ChildEnded(status);
    }
    return std::nullopt;
  }

  void ChildMessages() {
    LockMessage message;
    while (true) {
      const ReceiveStatus status = ReceiveLockMessage(m_child.channel, message);
      if (status == ReceiveStatus::kNothing) return;
      if (status != ReceiveStatus::kMessage) {
        // A child that garbles or drops the channel can no longer be reached: a new one.
        kill(m_child.pid, SIGKILL);
        close(m_child.channel);
        m_child.channel = -1;
        return;
      }
      m_child.last_heard = GuardClock::now();
      if (message.kind == LockMessageKind::kClose) m_child.close_asked = true;
    }
  }

  void Forward(LockMessage& message) {
    if (m_child.channel >= 0 && !m_child.close_asked) SendLockMessage(m_child.channel, message);
    WipeLockMessage(message);
  }

  // False when the connection is gone.
  bool XEvents() {
    std::optional<LockMessage> motion;  // only the last of a burst matters
    bool keep = false;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_screen.Connection())) {
      const XcbOwned<xcb_generic_event_t> event(raw);
      if (m_keyboard.HandleEvent(*event)) continue;
      switch (event->response_type & 0x7FU) {
        case XCB_KEY_PRESS: {
          const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(*event);
          LockMessage message = m_keyboard.KeyMessage(key.detail);
          Forward(message);
          break;
        }
        case XCB_MOTION_NOTIFY: {
          const auto& move = reinterpret_cast<const xcb_motion_notify_event_t&>(*event);
          motion = LockMessage{LockMessageKind::kMotion, move.root_x, move.root_y, 0, 0, {}};
          break;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
          if (motion) Forward(*motion);
          motion.reset();
          const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(*event);
          const bool pressed = (event->response_type & 0x7FU) == XCB_BUTTON_PRESS;
          LockMessage message{LockMessageKind::kButton,
                              button.root_x,
                              button.root_y,
                              button.detail,
                              pressed ? 1U : 0U,
                              {}};
          Forward(message);
          break;
        }
        default:
          keep = m_screen.NeedsKeep(*event) || keep;
          break;
      }
    }
    if (motion) Forward(*motion);
    if (keep) Keep();
    return !m_screen.Lost();
  }

  GuardScreen& m_screen;
  GuardKeyboard& m_keyboard;
  int m_program_fd;
  int m_component_fd;
  int m_signal_fd;
  GuardChild m_child;
  GuardClock::time_point m_next_child;
  GuardClock::time_point m_next_keep;
  int m_failures = 0;
  std::string m_missing;
  bool m_unlocked = false;
  int m_signal = 0;
};

struct Held {
  std::unique_ptr<GuardScreen> screen;
  std::unique_ptr<GuardKeyboard> keyboard;
};

// The screen covered and both grabs held, or nothing shown and the reason.
std::optional<Held> HoldScreen(std::string& reason) {
  Held held;
  held.screen = GuardScreen::Connect(reason);
  if (!held.screen) return std::nullopt;
  held.keyboard = GuardKeyboard::Open(held.screen->Connection());
  if (!held.keyboard) {
    reason = "the X server has no keyboard extension (XKB), so typed text cannot be read";
    return std::nullopt;
  }
  const std::string missing = held.screen->HoldInput(kLockPatience);
  if (!missing.empty()) {
    reason = missing + " after " + std::to_string(kLockPatience.count() / 1000) + " s of trying";
    return std::nullopt;
  }
  held.screen->Cover();
  return held;
}

}  // namespace

int StartLock() {
  const std::string path = ComponentPath(ComponentSystemDirectory(), kLockProgram);
  // This program's own file, open across the exec: the lock's children run it.
  const int self = open("/proc/self/exe", O_RDONLY);
  if (path.empty() || self < 0) {
    Say("cannot lock the screen: the program's own folder is unknown");
    return kExitGuardRefused;
  }
  std::string name = "quarlo";
  std::string program_fd = std::to_string(self);
  char* const argv[] = {name.data(), program_fd.data(), nullptr};
  execv(path.c_str(), argv);
  Say("cannot lock the screen: the lock program " + path + " cannot be started (" +
      std::strerror(errno) + "); is Quarlo installed completely?");
  close(self);
  return kExitGuardRefused;
}

int RunGuard(int inherited_program_fd) {
  // Above the numbers a child's descriptors take, and not left to the children's children.
  const int program_fd = fcntl(inherited_program_fd, F_DUPFD_CLOEXEC, 10);
  close(inherited_program_fd);
  if (program_fd < 0) {
    Say("cannot lock the screen: quarlo's own file cannot be kept open");
    return kExitGuardRefused;
  }
  InstanceLock screen_lock(ScreenLockFile());
  if (screen_lock.Acquire() == LockResult::AlreadyRunning) return 0;  // locked already
  // The single-instance guard too, when it is free: a setup dialog or preview asked for during
  // the lock then ends at once. One that is open already does not keep the lock away.
  InstanceLock instance;
  (void)instance.Acquire();

  std::string reason;
  const int component_fd = OpenComponent(reason);
  if (component_fd < 0) {
    Say("cannot lock the screen: " + reason);
    return kExitGuardRefused;
  }
  HideMemory();
  // A server that goes away must not end the lock by a signal before it can lock again.
  signal(SIGPIPE, SIG_IGN);
  const int signal_fd = SignalDescriptor();

  std::optional<Held> held = HoldScreen(reason);
  if (!held) {
    Say("cannot lock the screen: " + reason + "; ending the run");
    return kExitGuardRefused;
  }
  ReleaseSleepLock();
  while (true) {
    LockEnd end = LockEnd::kDisplayLost;
    int signal_number = 0;
    {
      Lock lock(*held->screen, *held->keyboard, program_fd, component_fd, signal_fd);
      end = lock.Run();
      signal_number = lock.EndingSignal();
    }  // the child is ended here
    if (end == LockEnd::kUnlocked) {
      held->screen->Release();
      return 0;
    }
    if (end == LockEnd::kSignalled) EndBySignal(signal_number);
    // Another client killed our connection, and with it the window and the grabs: lock again.
    Say("the X connection of the lock was lost; locking again");
    held.reset();
    const auto deadline = GuardClock::now() + kReconnectPatience;
    while (!(held = HoldScreen(reason)) && GuardClock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds{100});
    }
    if (!held) {
      Say("cannot lock the screen again: " + reason);
      return kExitGuardRefused;
    }
  }
}

}  // namespace quarlo
