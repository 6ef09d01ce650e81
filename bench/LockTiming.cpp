// How fast a locked run holds the screen and how fast the juggle comes back after a crash.
// Starts the given command (a locked `quarlo /s`) again and again and times, from its start:
// the keyboard and the pointer held by it (a grab of our own, tried every 2 ms on a window of our
// own, is refused) and the juggle shown (a lit pixel on the screen, read through MIT-SHM every
// few milliseconds). With --crashes, the last run's juggling child (the `/GUARDED` process) is
// then ended by SIGSEGV that many times, each after it has lived 11 s (so that the lock restarts
// it without a pause), and timed from the signal to a black screen and to the juggle shown again.
// The screen must start black (Xvfb -br) and unheld.
//
//   lock_timing [--runs N] [--crashes N] -- COMMAND [ARGUMENT...]
//
// Every measurement is printed, then the medians, in milliseconds.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kGrabPoll{2};
constexpr milliseconds kImagePoll{5};
constexpr milliseconds kGiveUp{30000};
// The lock restarts a child that lived this long without a pause.
constexpr milliseconds kChildLife{11000};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A connection with a window of its own to grab on, and the screen readable through one segment.
class Probe {
 public:
  Probe() {
    m_c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_c) != 0) Fail("no X display");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_root = screen->root;
    m_width = screen->width_in_pixels;
    m_height = screen->height_in_pixels;
    m_window = xcb_generate_id(m_c);
    const std::uint32_t values[] = {1};
    xcb_create_window(m_c, 0, m_window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(m_c, m_window);
    const std::size_t size = std::size_t{m_width} * m_height * 4;
    m_shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (m_shmid < 0) Fail("no shared memory");
    m_pixels = static_cast<const std::uint32_t*>(shmat(m_shmid, nullptr, SHM_RDONLY));
    shmctl(m_shmid, IPC_RMID, nullptr);
    m_segment = xcb_generate_id(m_c);
    xcb_void_cookie_t attached =
        xcb_shm_attach_checked(m_c, m_segment, static_cast<std::uint32_t>(m_shmid), 0);
    if (xcb_generic_error_t* error = xcb_request_check(m_c, attached)) {
      std::free(error);
      Fail("MIT-SHM attach failed");
    }
  }
  ~Probe() { xcb_disconnect(m_c); }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // True when another client holds the keyboard (pointer: false) against a grab of ours.
  bool Held(bool keyboard) {
    std::uint8_t status = XCB_GRAB_STATUS_SUCCESS;
    if (keyboard) {
      auto* reply =
          xcb_grab_keyboard_reply(m_c,
                                  xcb_grab_keyboard(m_c, 0, m_window, XCB_CURRENT_TIME,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                  nullptr);
      if (reply != nullptr) status = reply->status;
      std::free(reply);
      if (status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
    } else {
      auto* reply = xcb_grab_pointer_reply(
          m_c,
          xcb_grab_pointer(m_c, 0, m_window, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                           XCB_NONE, XCB_CURRENT_TIME),
          nullptr);
      if (reply != nullptr) status = reply->status;
      std::free(reply);
      if (status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_pointer(m_c, XCB_CURRENT_TIME);
    }
    xcb_flush(m_c);
    if (status == XCB_GRAB_STATUS_NOT_VIEWABLE) Fail("the probe's window is not viewable");
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
  }

  // True when any pixel of the screen is not black.
  bool Lit() {
    auto* reply =
        xcb_shm_get_image_reply(m_c,
                                xcb_shm_get_image(m_c, m_root, 0, 0, m_width, m_height, ~0U,
                                                  XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
                                nullptr);
    if (reply == nullptr) Fail("GetImage failed (a 24-bit screen is needed)");
    std::free(reply);
    const std::size_t count = std::size_t{m_width} * m_height;
    for (std::size_t i = 0; i < count; ++i) {
      if ((m_pixels[i] & 0xFFFFFFU) != 0) return true;
    }
    return false;
  }

 private:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "lock_timing: %s\n", what);
    std::exit(1);
  }

  xcb_connection_t* m_c = nullptr;
  xcb_window_t m_root = 0;
  xcb_window_t m_window = 0;
  std::uint16_t m_width = 0;
  std::uint16_t m_height = 0;
  int m_shmid = -1;
  const std::uint32_t* m_pixels = nullptr;
  std::uint32_t m_segment = 0;
};

// Polls until the test says yes; the time it took, or a negative number when it gave up.
template <typename Test>
double Until(Clock::time_point start, milliseconds period, Test test) {
  while (Clock::now() - start < kGiveUp) {
    if (test()) return Ms(Clock::now() - start);
    std::this_thread::sleep_for(period);
  }
  return -1;
}

pid_t Start(char** command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(command[0], command);
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(milliseconds{10});
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The first process whose parent is the given one, or -1.
pid_t ChildOf(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  pid_t child = -1;
  if (children >> child) return child;
  return -1;
}

std::map<std::string, std::vector<double>> g_figures;
std::vector<std::string> g_order;

void Record(const std::string& name, double ms) {
  if (g_figures.find(name) == g_figures.end()) g_order.push_back(name);
  g_figures[name].push_back(ms);
  if (ms < 0) {
    std::printf("  %-30s gave up after %lld ms\n", name.c_str(),
                static_cast<long long>(kGiveUp.count()));
  } else {
    std::printf("  %-30s %8.1f\n", name.c_str(), ms);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int crashes = 0;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string name = argv[first];
    if (name == "--") {
      ++first;
      break;
    }
    if (first + 1 >= argc) break;
    if (name == "--runs") {
      runs = std::atoi(argv[++first]);
    } else if (name == "--crashes") {
      crashes = std::atoi(argv[++first]);
    } else {
      first = argc;
    }
  }
  if (first >= argc || runs < 1 || crashes < 0) {
    std::fprintf(stderr, "usage: lock_timing [--runs N] [--crashes N] -- COMMAND [ARGUMENT...]\n");
    return 2;
  }
  char** command = argv + first;
  Probe probe;
  if (probe.Held(true) || probe.Held(false) || probe.Lit()) {
    std::fprintf(stderr,
                 "lock_timing: the screen is held or lit before the start (a black root window is "
                 "needed: Xvfb -br)\n");
    return 1;
  }

  for (int run = 1; run <= runs; ++run) {
    std::printf("run %d\n", run);
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(command);
    // The keyboard first: a lock takes it before the pointer.
    Record("start -> keyboard held", Until(start, kGrabPoll, [&] { return probe.Held(true); }));
    Record("start -> pointer held", Until(start, kGrabPoll, [&] { return probe.Held(false); }));
    Record("start -> juggle shown", Until(start, kImagePoll, [&] { return probe.Lit(); }));
    for (int crash = 1; run == runs && crash <= crashes; ++crash) {
      std::this_thread::sleep_for(kChildLife);
      const pid_t child = ChildOf(pid);
      if (child < 0) {
        std::printf("  no child process to end: not a guarded run\n");
        break;
      }
      const Clock::time_point signalled = Clock::now();
      kill(child, SIGSEGV);
      Record("crash -> black", Until(signalled, milliseconds{1}, [&] { return !probe.Lit(); }));
      Record("crash -> juggle shown", Until(signalled, kImagePoll, [&] { return probe.Lit(); }));
      if (!probe.Held(true) || !probe.Held(false)) std::printf("  NOT HELD after the crash\n");
      if (ChildOf(pid) == child) std::printf("  the child did not end\n");
    }
    Stop(pid);
    // Let the server forget the old windows before the next start.
    Until(Clock::now(), kImagePoll, [&] { return !probe.Lit() && !probe.Held(true); });
  }

  std::printf("medians (ms):\n");
  for (const std::string& name : g_order) {
    std::vector<double> values = g_figures[name];
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("  %-30s %8.1f  (%zu, %.1f-%.1f)\n", name.c_str(), median, n, values.front(),
                values.back());
  }
  return 0;
}
