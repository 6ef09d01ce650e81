// The single-instance guard: a lock on a per-user, per-display file marks a running saver, and the
// kernel drops it when the process ends, however it ends.
#pragma once

#include <filesystem>
#include <string>

namespace quarlo {

enum class LockResult {
  Acquired,        // this process holds the guard
  AlreadyRunning,  // another process holds it
  Unavailable,     // the lock file cannot be used: go on without the guard
};

// What the guard's name adds for an X display, so that one saver runs per display as Windows runs
// one per session: "-:0" for ":0", ":0.0" and "unix:0"; "-host:1" for "host:1.2"; empty for no
// display. A "/" (a socket path) becomes "_".
[[nodiscard]] std::string DisplaySuffix(const char* display);

// runtime_directory/<name><suffix> when runtime_directory is an absolute path to a directory, else
// temp_directory/<name>-<uid><suffix>; the suffix is the display's.
[[nodiscard]] std::filesystem::path InstanceLockFile(
    const char* runtime_directory, const char* display = nullptr,
    const std::filesystem::path& temp_directory = "/tmp",
    const std::string& name = "QuarloSemaphore");
// The same from $XDG_RUNTIME_DIR and $DISPLAY.
[[nodiscard]] std::filesystem::path InstanceLockFile();
// Held by the process that locks a display: a second lock there has nothing to do. Apart from the
// instance guard, which a setup dialog or a preview may hold when a lock is asked for.
[[nodiscard]] std::filesystem::path ScreenLockFile();

class InstanceLock {
 public:
  explicit InstanceLock(std::filesystem::path file = InstanceLockFile());
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Never waits. The file is created (mode 0600) when missing and never removed.
  LockResult Acquire();
  // Gives the guard back; the next instance may run.
  void Close();
  [[nodiscard]] bool Held() const { return m_fd >= 0; }

 private:
  std::filesystem::path m_file;
  int m_fd = -1;
};

}  // namespace quarlo
