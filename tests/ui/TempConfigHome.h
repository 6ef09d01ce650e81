// A fresh XDG_CONFIG_HOME for one test, so that the settings and the registry file are the test's
// own and start missing; restores the old value afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ScratchDirectory.h"

namespace quarlo {

class TempConfigHome {
 public:
  TempConfigHome() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_old = old;
    ::setenv("XDG_CONFIG_HOME", m_home.Path().c_str(), 1);
  }
  ~TempConfigHome() {
    if (m_old) {
      ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  // XDG_CONFIG_HOME itself.
  [[nodiscard]] const std::filesystem::path& Path() const { return m_home.Path(); }
  // The settings file.
  [[nodiscard]] std::filesystem::path File() const { return Path() / "quarlo" / "QuarloSS.INI"; }
  void Put(std::string_view content) const { Write("QuarloSS.INI", content); }
  // The settings file's bytes; nullopt when it is missing.
  [[nodiscard]] std::optional<std::string> Get() const {
    return m_home.Read(File().lexically_relative(Path()));
  }
  // A folder where the settings file should be, so that every save fails.
  void BlockFile() const { std::filesystem::create_directories(File()); }
  // Writes a file of the saver's configuration folder; returns its path.
  std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
    return m_home.Write(std::filesystem::path("quarlo") / name, bytes);
  }

 private:
  ScratchDirectory m_home;
  std::optional<std::string> m_old;
};

inline const std::string kSettingsHeader = "[Screen Saver.Quarlo Screen Saver]\r\n";

}  // namespace quarlo
