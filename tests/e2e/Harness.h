// Whole-program test harness: a private Xvfb server, the real programs started as child processes,
// xdotool for input and the server's own pixels for output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ScratchDirectory.h"

struct xcb_connection_t;

namespace quarlo::e2e {

using namespace std::chrono_literals;

// A client connection of the test's own to a display, closed with the object.
struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const;
};
using XConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;
// Connects and finds the root window of the default screen; root is 0 when that failed.
[[nodiscard]] XConnection ConnectX(const std::string& display, std::uint32_t& root);
// The viewable windows a person sees: the root's children, and theirs one level down (a locked
// run's windows live inside the lock's window), bottom to top.
[[nodiscard]] std::vector<std::uint32_t> ViewableWindows(xcb_connection_t* connection,
                                                         std::uint32_t root);

// Where the build put the programs (build/bin) and the test components.
[[nodiscard]] std::filesystem::path BinDir();
[[nodiscard]] std::filesystem::path BuildDir();

// A fresh temporary directory, removed with the object.
using TempDir = ScratchDirectory;

// A child process with its own environment; stdout and stderr go to files.
class Process {
 public:
  // keep_fd: a descriptor of the test's that the program inherits (every other one is closed).
  Process(std::vector<std::string> argv, std::map<std::string, std::string> env = {},
          int keep_fd = -1);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit code, or -signal when killed; nullopt when still running after the timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout = 10s);
  [[nodiscard]] bool Running();
  void Kill(int signal_number = 9);
  [[nodiscard]] pid_t Pid() const { return m_pid; }
  [[nodiscard]] std::string Stdout() const;
  [[nodiscard]] std::string Stderr() const;
  // CPU seconds (user + system) used so far, from /proc.
  [[nodiscard]] double CpuSeconds() const;

 private:
  pid_t m_pid = -1;
  std::optional<int> m_status;
  TempDir m_out;
};

// Runs a command to completion (for xdotool and friends); returns its exit code and stdout.
struct CommandResult {
  int code = -1;
  std::string out;
};
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {},
                         std::chrono::milliseconds timeout = 20s);

// Root-window pixels as 0xRRGGBB.
struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
  [[nodiscard]] std::uint32_t At(std::int32_t x, std::int32_t y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  // Count of non-black pixels in [x0, x1) x [y0, y1).
  [[nodiscard]] std::int64_t Lit(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                 std::int32_t y1) const;
  // Writes a PNG, for looking at what a test saw.
  bool SavePng(const std::filesystem::path& path) const;
  // Columns [first, last] that hold a non-black pixel; {-1, -1} when none does.
  [[nodiscard]] std::pair<std::int32_t, std::int32_t> LitColumns() const;
  // How many colours other than black it shows.
  [[nodiscard]] std::size_t DistinctColours() const;
};

// Where the frame bitmap stands on a screen: columns [left, right).
struct FrameColumns {
  std::int32_t left = 0;
  std::int32_t right = 0;
};
// The frame's columns as `quarlo-render --scene` reports them for its other arguments (screen,
// cubes); nullopt when it reports none.
[[nodiscard]] std::optional<FrameColumns> RenderedFrameColumns(
    const std::vector<std::string>& render_args);

// A whole file's bytes; empty when it cannot be read.
[[nodiscard]] std::string ReadText(const std::filesystem::path& file);
// Writes the file whole, making its folders first.
void WriteText(const std::filesystem::path& file, const std::string& text);
// The name of the user who runs the tests, as PAM will be asked about.
[[nodiscard]] std::string UserName();

// A private X server (Xvfb) on a display number of its own choosing.
class XServer {
 public:
  explicit XServer(std::int32_t width = 1024, std::int32_t height = 768, int depth = 24,
                   const std::vector<std::string>& extra_args = {});
  // Xorg with the dummy video driver instead: real RandR outputs (DUMMY0, DUMMY1, ...) that xrandr
  // adds, places and switches off and on, which Xvfb cannot. Xorg needs root; without it, or
  // without the driver, Ok() is false.
  [[nodiscard]] static std::unique_ptr<XServer> WithMonitors();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  [[nodiscard]] const std::string& Display() const { return m_display; }
  [[nodiscard]] bool Ok() const { return !m_display.empty(); }
  [[nodiscard]] pid_t Pid() const { return m_pid; }
  // An environment for programs on this server (DISPLAY set; others added by the caller).
  [[nodiscard]] std::map<std::string, std::string> Env(
      std::map<std::string, std::string> more = {}) const;

  [[nodiscard]] Image Grab(std::uint32_t window = 0) const;  // 0: the root window
  // xdotool with the given arguments on this display; true on success.
  bool XDoTool(const std::vector<std::string>& args) const;
  // The pointer position on this display.
  [[nodiscard]] std::pair<int, int> Pointer() const;
  // Viewable top-level windows' ids (children of the root) whose WM_NAME or class contains text;
  // empty text lists all of them.
  [[nodiscard]] std::vector<std::uint32_t> Windows(const std::string& text = "") const;

 private:
  struct Unstarted {};
  explicit XServer(Unstarted /*tag*/) {}
  // Starts argv, which writes the display number to fd; takes the number.
  void Start(std::vector<std::string> argv, int fds[2], const std::filesystem::path& logs);

  std::string m_display;
  pid_t m_pid = -1;
  std::unique_ptr<TempDir> m_files;  // Xorg's configuration and log
};

// Polls the condition every 20 ms until it holds or the timeout runs out.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s);

}  // namespace quarlo::e2e
