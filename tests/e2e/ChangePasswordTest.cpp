// The password change as a user starts it: quarlo /a HANDLE, copied into a tree of its own whose
// component folder holds a test MPR.DLL that records how it was called.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Harness.h"
#include "platform/InstanceLock.h"

#ifndef QUARLO_COMPONENT_RELPATH
#error "QUARLO_COMPONENT_RELPATH must name the component folder relative to the executable's"
#endif

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

enum class Component { None, WithEntryPoint, WithoutEntryPoint };

// tree/bin/quarlo and, as asked, tree/<component folder>/MPR.DLL; a private runtime folder for
// the single-instance lock and a record file for the component.
class ProgramTree {
 public:
  explicit ProgramTree(Component component) {
    fs::create_directories(m_tree.Path() / "bin");
    fs::copy_file(BinDir() / "quarlo", Program());
    const fs::path components = m_tree.Path() / "bin" / QUARLO_COMPONENT_RELPATH;
    fs::create_directories(components);
    if (component == Component::WithEntryPoint) {
      fs::copy_file(QUARLO_TEST_MPR, components / "MPR.DLL");
    } else if (component == Component::WithoutEntryPoint) {
      fs::copy_file(QUARLO_TEST_MPR_NO_ENTRY, components / "MPR.DLL");
    }
  }

  [[nodiscard]] fs::path Program() const { return m_tree.Path() / "bin" / "quarlo"; }
  [[nodiscard]] fs::path RuntimeDir() const { return m_state.Path(); }
  [[nodiscard]] fs::path Record() const { return m_state.Path() / "record"; }

  // No display: the error report then goes to standard error alone.
  [[nodiscard]] std::unique_ptr<Process> Run(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {Program().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Process>(
        argv, std::map<std::string, std::string>{
                  {"DISPLAY", ""},
                  {"QUARLO_TEST_RECORD", Record().string()},
                  {"XDG_RUNTIME_DIR", RuntimeDir().string()},
                  {"XDG_CONFIG_HOME", (m_state.Path() / "config").string()}});
  }

  [[nodiscard]] std::string Recorded() const {
    std::ifstream in(Record());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  TempDir m_tree;
  TempDir m_state;
};

TEST(ChangePasswordTest, HandsTheWindowToTheComponent) {
  const struct {
    std::vector<std::string> args;
    const char* recorded;
  } kRows[] = {
      {{"/a", "1234"}, "SCRSAVE,1234,0,0\n"},
      {{"-A", "$4d2"}, "SCRSAVE,1234,0,0\n"},
      {{"anything", "0x80000000"}, "SCRSAVE,2147483648,0,0\n"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    const ProgramTree tree(Component::WithEntryPoint);
    const auto process = tree.Run(row.args);
    EXPECT_EQ(process->Wait(), 0);
    EXPECT_EQ(tree.Recorded(), row.recorded);
    EXPECT_EQ(process->Stderr(), "");
  }
}

TEST(ChangePasswordTest, ABadHandleIsAnErrorOnlyWhenTheComponentHasTheFunction) {
  const struct {
    const char* name;
    Component component;
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  } kRows[] = {
      {"no handle", Component::WithEntryPoint, {"/a"}, 1, "'' is not a valid integer value"},
      {"not a number",
       Component::WithEntryPoint,
       {"/a", "12ab"},
       1,
       "'12AB' is not a valid integer value"},
      {"no component", Component::None, {"/a"}, 0, ""},
      {"no function", Component::WithoutEntryPoint, {"/a", "12ab"}, 0, ""},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const ProgramTree tree(row.component);
    const auto process = tree.Run(row.args);
    EXPECT_EQ(process->Wait(), row.exit_code);
    const std::string err = process->Stderr();
    if (*row.message == '\0') {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(row.message), std::string::npos) << err;
    }
    EXPECT_EQ(process->Stdout(), "");
    EXPECT_EQ(tree.Recorded(), "");
  }
}

TEST(ChangePasswordTest, WorksWhileAnotherInstanceRuns) {
  const ProgramTree tree(Component::WithEntryPoint);
  InstanceLock other_instance(InstanceLockFile(tree.RuntimeDir().c_str()));
  ASSERT_EQ(other_instance.Acquire(), LockResult::Acquired);
  // The lock is the one the program sees: a run ends at once, before it would miss a display.
  const auto run = tree.Run({"/s"});
  ASSERT_EQ(run->Wait(), 0);
  EXPECT_EQ(run->Stderr(), "");

  const auto change = tree.Run({"/a", "77"});
  EXPECT_EQ(change->Wait(), 0);
  EXPECT_EQ(tree.Recorded(), "SCRSAVE,77,0,0\n");
}

}  // namespace
}  // namespace quarlo::e2e
