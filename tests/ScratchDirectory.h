// A fresh folder for one test under the temp directory, removed with its contents afterwards; the
// one temporary-folder helper of every test.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace quarlo {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::random_device entropy;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::ostringstream name;
      name << "quarlo-test-" << std::hex << entropy() << entropy();
      // create_directory is false for a name that exists: someone else's folder is never used.
      if (std::filesystem::create_directory(temp / name.str())) {
        m_path = temp / name.str();
        // The owner's alone, as a runtime directory must be.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all);
        return;
      }
    }
    throw std::runtime_error("cannot make a scratch folder in " + temp.string());
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }

  // Writes the bytes exactly as given (no line-end translation), making the folders on the way;
  // returns the file's path.
  std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const {
    const std::filesystem::path file = m_path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file;
  }

  // The file's bytes; nullopt when it is no regular file.
  [[nodiscard]] std::optional<std::string> Read(const std::filesystem::path& name) const {
    const std::filesystem::path file = m_path / name;
    if (!std::filesystem::is_regular_file(file)) return std::nullopt;
    std::ostringstream content;
    content << std::ifstream(file, std::ios::binary).rdbuf();
    return content.str();
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace quarlo
