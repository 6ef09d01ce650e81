/*
 * Starts, describes and paces the guard's children. StartGuardChild builds the argument list, a
 * filtered copy of the environment and the program's /proc path before fork. In the child it
 * clears the signal mask, moves the channel and component to their fixed descriptors and execs the
 * program file. The parent keeps its end of the channel and stamps the start times. DescribeEnd
 * and RestartPause turn a wait status and a failure count into message text and a delay.
 */
#include "shell/x11/GuardChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/LockChannel.h"

extern char** environ;

namespace quarlo {
namespace {

// What a child must not inherit: the sleep lock belongs to the guard alone.
bool Inherited(const char* entry) { return std::strncmp(entry, "XSS_SLEEP_LOCK_FD=", 18) != 0; }

}  // namespace

bool StartGuardChild(int program_fd, xcb_window_t window, int component_fd, GuardChild& child,
                     std::string& reason) {
  int channel[2];
  if (!MakeLockChannel(channel)) {
    reason = std::string("no channel to the juggle (") + std::strerror(errno) + ")";
    return false;
  }
  // Everything the child needs is made before fork: after it, only calls safe there.
  const std::string window_text = std::to_string(window);
  std::string name = "quarlo";
  std::string mode = "/s";
  std::string guarded = kGuardedArgument;
  std::string window_argument = window_text;
  char* const argv[] = {name.data(), mode.data(), guarded.data(), window_argument.data(), nullptr};
  std::vector<char*> env;
  // The vector copies only the pointers from environ, so it chooses which entries execve passes
  // without duplicating the strings.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (Inherited(*entry)) env.push_back(*entry);
  }
  env.push_back(nullptr);
  const std::string program = "/proc/self/fd/" + std::to_string(program_fd);
  // Above the fixed numbers, so that the two dup2 calls below cannot overwrite each other.
  const int child_end = fcntl(channel[1], F_DUPFD_CLOEXEC, 10);
  close(channel[1]);
  if (child_end < 0) {
    close(channel[0]);
    reason = std::string("no channel to the juggle (") + std::strerror(errno) + ")";
    return false;
  }

  const pid_t pid = fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    // The guard blocks SIGCHLD, SIGTERM and the like for its signalfd, and a blocked mask survives
    // exec, so it is cleared here; SIGPIPE goes back to default because an ignored disposition
    // would survive exec too.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (dup2(child_end, kGuardChannelFd) < 0 || dup2(component_fd, kGuardComponentFd) < 0) {
      // 126 marks a failed descriptor move and 127 a failed exec; the guard reports either through
      // DescribeEnd like any other end.
      _exit(126);
    }
    execve(program.c_str(), argv, env.data());
    _exit(127);
  }
  // The parent drops its copy of the child's end, so only the child holds it.
  close(child_end);
  if (pid < 0) {
    close(channel[0]);
    reason = std::string("cannot start the juggle (") + std::strerror(errno) + ")";
    return false;
  }
  child = GuardChild{};
  child.pid = pid;
  child.channel = channel[0];
  child.started = child.last_heard = GuardClock::now();
  return true;
}

std::string DescribeEnd(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit code " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    const int number = WTERMSIG(wait_status);
    const char* name = strsignal(number);
    return "signal " + std::to_string(number) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return "status " + std::to_string(wait_status);
}

std::chrono::milliseconds RestartPause(int failures) {
  using std::chrono::milliseconds;
  constexpr milliseconds kFirst{250};
  constexpr milliseconds kLongest{8000};
  // For example, 1 failure gives 0 and 2 give 250 ms; 3 give 500 and 5 give 2000. At 7, 250 * 32 =
  // 8000 reaches the bound, and doublings stop growing at 6.
  if (failures <= 1) return milliseconds{0};
  const int doublings = std::min(failures - 2, 6);
  return std::min(kLongest, kFirst * (1 << doublings));
}

}  // namespace quarlo
