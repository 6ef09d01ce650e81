// A fresh XDG_CONFIG_HOME for one test, so that the settings file starts missing; restores the old
// value afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace quarlo {

class TempConfigHome {
 public:
  TempConfigHome() {
    std::string pattern = testing::TempDir() + "quarlo-setup-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) m_home = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_old = old;
    ::setenv("XDG_CONFIG_HOME", m_home.c_str(), 1);
  }
  ~TempConfigHome() {
    if (m_old) {
      ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code error;
    std::filesystem::remove_all(m_home, error);
  }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  [[nodiscard]] std::filesystem::path File() const { return m_home / "quarlo" / "QuarloSS.INI"; }
  void Put(const std::string& content) const {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << content;
  }
  // The file's bytes; nullopt when it is missing.
  [[nodiscard]] std::optional<std::string> Get() const {
    if (!std::filesystem::is_regular_file(File())) return std::nullopt;
    std::ostringstream content;
    content << std::ifstream(File(), std::ios::binary).rdbuf();
    return content.str();
  }
  // A folder where the file should be, so that every save fails.
  void BlockFile() const { std::filesystem::create_directories(File()); }

 private:
  std::filesystem::path m_home;
  std::optional<std::string> m_old;
};

inline const std::string kSettingsHeader = "[Screen Saver.Quarlo Screen Saver]\r\n";

}  // namespace quarlo
