// Whole-program tests under Wine, from the Windows side: Quarlo.scr started as a child process,
// its windows found by caption, and the X server that Wine draws on driven with xdotool and read
// with xwd (Wine starts Unix programs as it starts Windows ones).
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarlo::wine {

using namespace std::chrono_literals;

// An environment variable that the test's CMake sets (QUARLO_SCR and friends); empty when unset.
[[nodiscard]] std::string Env(const char* name);

// A child process; killed if still running when the object goes.
class ChildProcess {
 public:
  // command_line as CreateProcess takes it; extra_env: "NAME=value" entries that replace or add
  // to ours.
  explicit ChildProcess(const std::string& command_line,
                        const std::vector<std::string>& extra_env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // A Unix program started by Wine has no process handle: it counts as started all the same.
  [[nodiscard]] bool Started() const { return m_started; }
  // The exit code, or nullopt when still running after the timeout.
  std::optional<DWORD> Wait(std::chrono::milliseconds timeout = 20s);
  [[nodiscard]] DWORD Id() const { return m_id; }

 private:
  HANDLE m_process = nullptr;
  DWORD m_id = 0;
  bool m_started = false;
};

// A Unix path as Windows programs under Wine see it, on drive Z:.
[[nodiscard]] std::string ToWindowsPath(const std::string& unix_path);

// "program.exe" with its arguments, each quoted as the C runtime splits them.
[[nodiscard]] std::string CommandLine(const std::vector<std::string>& args);

// Runs a Unix program (xdotool, xwd) to completion; its exit code and standard output.
struct UnixResult {
  DWORD code = 1;
  std::string out;
};
UnixResult RunUnix(const std::vector<std::string>& args);

// A visible top-level window with this class and caption, once it appears; nullptr on timeout.
[[nodiscard]] HWND WaitForWindow(const char* window_class, const char* caption,
                                 std::chrono::milliseconds timeout = 20s);
// Polls every 20 ms, handling the test's own windows' messages meanwhile, until the condition
// holds or the timeout runs out.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);

// The X window that shows a Windows window's client area, found by its caption (Wine names it
// so); empty when there is none.
[[nodiscard]] std::string XWindowOf(const std::string& caption);
// xdotool with these arguments; true on success.
bool XDoTool(const std::vector<std::string>& args);

// An X window's pixels as 0xRRGGBB, read with xwd.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  [[nodiscard]] std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};
[[nodiscard]] Image Grab(const std::string& x_window);

// The profile file's text, or nullopt when it does not exist.
[[nodiscard]] std::optional<std::string> ReadFileText(const std::string& path);

}  // namespace quarlo::wine
