// A saver host for the handler tests: records what the handlers ask of the window system, and a
// fresh configuration folder per test so that the settings and the registry are the test's own.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "ui/SaverHost.h"

namespace quarlo::testing {

class FakeSaverHost : public SaverHost {
 public:
  static constexpr std::uint64_t kWindow = 0x4A00007;

  void Close() override {
    ++closes;
    log.emplace_back("Close");
  }
  [[nodiscard]] std::uint64_t Handle() const override { return kWindow; }
  [[nodiscard]] ScreenSize PrimaryScreenSize() const override { return screen; }
  [[nodiscard]] TPoint CursorPos() const override { return cursor; }
  int ShowCursor(bool show) override {
    counter += show ? 1 : -1;
    log.emplace_back(show ? "ShowCursor(true)" : "ShowCursor(false)");
    return counter;
  }

  ScreenSize screen = {1024, 768};
  TPoint cursor = {500, 400};
  int counter = 0;
  int closes = 0;
  std::vector<std::string> log;
};

// A temporary folder, with XDG_CONFIG_HOME pointing at it for the object's lifetime.
class ScratchConfigHome {
 public:
  ScratchConfigHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarlo-ui-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_old = old;
    ::setenv("XDG_CONFIG_HOME", m_path.c_str(), 1);
    std::filesystem::create_directories(m_path / "quarlo");
  }
  ~ScratchConfigHome() {
    if (m_old) {
      ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  ScratchConfigHome(const ScratchConfigHome&) = delete;
  ScratchConfigHome& operator=(const ScratchConfigHome&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }
  // Writes a file of the saver's configuration folder.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = m_path / "quarlo" / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
  }

 private:
  std::filesystem::path m_path;
  std::optional<std::string> m_old;
};

}  // namespace quarlo::testing
