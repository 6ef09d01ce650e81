/*
 * Checks how components are found and loaded. ComponentDirectory resolves a relative path against
 * the executable's folder and normalises it. ComponentSystemDirectory gives an absolute folder,
 * and ComponentPath joins folder and file name. LoadModule, ModuleEntry and UnloadModule are tried
 * on a real test module whose absolute path the build must supply in QUARLO_TEST_COMPONENT; the
 * #error stops compilation without it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ScratchDirectory.h"
#include "platform/Components.h"

#ifndef QUARLO_TEST_COMPONENT
#error "QUARLO_TEST_COMPONENT must give the test module's absolute path"
#endif

namespace quarlo {
namespace {

TEST(ComponentDirectoryTest, BesideTheExecutableNormalised) {
  const struct {
    const char* executable_directory;
    const char* relative_path;
    const char* expected;
  } kRows[] = {
      {"/opt/quarlo/bin", "../lib/quarlo", "/opt/quarlo/lib/quarlo"},
      {"/opt/quarlo/bin/", "../lib/quarlo/", "/opt/quarlo/lib/quarlo"},
      {"/usr/bin", "../lib/x86_64-linux-gnu/quarlo", "/usr/lib/x86_64-linux-gnu/quarlo"},
      {"/usr/bin", "", "/usr/bin"},
      {"/", "..", "/"},
      {"", "../lib/quarlo", ""},     // executable folder unknown
      {"bin", "../lib/quarlo", ""},  // never relative to the working directory
      {"/usr/bin", "/etc", ""},
  };
  // A result comes only from an absolute executable folder and a relative path. An empty or
  // relative folder, or an absolute relative_path, gives an empty string instead of a path
  // resolved against the working directory. Trailing separators go, and '..' above '/' stays at
  // '/'.
  for (const auto& row : kRows) {
    EXPECT_EQ(ComponentDirectory(row.executable_directory, row.relative_path), row.expected)
        << row.executable_directory << " + " << row.relative_path;
  }
}

// Moving the working directory to "/" must not change the answer. The directory is restored before
// the comparison, so a failure cannot leave later tests in "/".
TEST(ComponentDirectoryTest, SystemDirectoryIgnoresTheWorkingDirectory) {
  const std::string before = ComponentSystemDirectory();
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(std::filesystem::path(before).is_absolute());
  const std::filesystem::path working = std::filesystem::current_path();
  std::filesystem::current_path("/");
  const std::string after = ComponentSystemDirectory();
  std::filesystem::current_path(working);
  EXPECT_EQ(after, before);
}

// An empty directory gives an empty path rather than the bare file name, and a trailing separator
// is not doubled.
TEST(ComponentPathTest, JoinsWithOneSeparator) {
  const struct {
    std::string directory;
    std::string expected;
  } kRows[] = {
      {"/usr/lib/quarlo", "/usr/lib/quarlo/PASSWORD.CPL"},
      {"/usr/lib/quarlo/", "/usr/lib/quarlo/PASSWORD.CPL"},
      {"/", "/PASSWORD.CPL"},
      {"", ""},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(ComponentPath(row.directory, "PASSWORD.CPL"), row.expected) << row.directory;
  }
}

using Answer = int (*)();

// Only the absolute path loads; the bare file name is refused even though that module exists.
// UnloadModule also receives the null handle of each failed row.
TEST(ComponentsTest, LoadsByAbsolutePathOnly) {
  const ScratchDirectory dir;
  const std::filesystem::path module = QUARLO_TEST_COMPONENT;
  const struct {
    const char* name;
    std::string path;
    bool loads;
  } kRows[] = {
      {"test module", module.string(), true},
      {"missing file", (dir.Path() / "PASSWORD.CPL").string(), false},
      {"not a module", dir.Write("text.so", "not an ELF file").string(), false},
      {"relative path", module.filename().string(), false},
      {"empty path", "", false},
  };
  for (const auto& row : kRows) {
    const ModuleHandle handle = LoadModule(row.path);
    EXPECT_EQ(handle != nullptr, row.loads) << row.name;
    UnloadModule(handle);
  }
}

TEST(ComponentsTest, FindsExportedEntryPoints) {
  const ModuleHandle module = LoadModule(QUARLO_TEST_COMPONENT);
  ASSERT_NE(module, nullptr);
  const ProcAddress entry = ModuleEntry(module, "QuarloTestAnswer");
  ASSERT_NE(entry, nullptr);
  // The entry comes back as a generic address and is cast to the known signature before the call;
  // 42 is what the test expects the module's function to return.
  EXPECT_EQ(reinterpret_cast<Answer>(entry)(), 42);
  // A name the module does not export, and an empty name, both give null.
  EXPECT_EQ(ModuleEntry(module, "VerifyScreenSavePwd"), nullptr);
  EXPECT_EQ(ModuleEntry(module, ""), nullptr);
  UnloadModule(module);
  // A null module gives a null entry.
  EXPECT_EQ(ModuleEntry(nullptr, "QuarloTestAnswer"), nullptr);
}

}  // namespace
}  // namespace quarlo
