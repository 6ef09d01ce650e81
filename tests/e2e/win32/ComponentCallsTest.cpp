// The password components as the saver loads and calls them: by their plain export names, through
// the saver's own __stdcall entry-point types, with the arguments arriving whole and the stack
// where it was (a cdecl call of a __stdcall function moves it in 32-bit code).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Components.h"
#include "platform/PasswordComponents.h"

namespace quarlo {
namespace {

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path.starts_with('\\') ? "Z:" + path : path;
}

std::string TempFile(const char* name) {
  char folder[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, folder);
  const std::string path = std::string(folder, length) + name;
  DeleteFileA(path.c_str());
  return path;
}

std::string Text(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// The caller's stack pointer, read in a call of its own so that each call site reads it alike.
[[gnu::noinline]] std::uintptr_t StackPointer() {
  std::uintptr_t pointer = 0;
#if defined(__i386__)
  asm volatile("movl %%esp, %0" : "=r"(pointer));
#elif defined(__x86_64__)
  asm volatile("movq %%rsp, %0" : "=r"(pointer));
#endif
  return pointer;
}

// Many calls, so that a stack moved by each would also wreck the frame.
constexpr int kCalls = 200;

TEST(ComponentCalls, PasswordComponentsAnswerThroughTheSaversOwnType) {
  const std::string log = TempFile("quarlo-component.log");
  ASSERT_EQ(_putenv(("QUARLO_TEST_COMPONENT_LOG=" + log).c_str()), 0);
  struct Case {
    const char* path;
    bool confirms;
  };
  for (const Case& c :
       {Case{QUARLO_TEST_PASSWORD_CONFIRMS, true}, Case{QUARLO_TEST_PASSWORD_REFUSES, false}}) {
    SCOPED_TRACE(c.path);
    const ModuleHandle module = LoadModule(WindowsPath(c.path));
    ASSERT_NE(module, nullptr);
    const ProcAddress entry = ModuleEntry(module, kVerifyEntryPoint);
    ASSERT_NE(entry, nullptr) << "no export named " << kVerifyEntryPoint;
    DeleteFileA(log.c_str());
    int answers = 0;
    const std::uintptr_t before = StackPointer();
    for (int i = 0; i < kCalls; ++i) {
      if (CallVerifyScreenSavePwd(entry, 0) == c.confirms) ++answers;
    }
    EXPECT_EQ(StackPointer(), before);
    EXPECT_EQ(answers, kCalls);
    const std::string logged = Text(log);
    EXPECT_EQ(logged.size(), kCalls * std::string("VerifyScreenSavePwd owner=none\n").size());
    EXPECT_TRUE(logged.starts_with("VerifyScreenSavePwd owner=none\n")) << logged.substr(0, 80);
    UnloadModule(module);
  }
  ASSERT_EQ(_putenv("QUARLO_TEST_COMPONENT_LOG="), 0);
}

TEST(ComponentCalls, PasswordChangeGetsItsFourArgumentsThroughTheSaversOwnType) {
  const std::string record = TempFile("quarlo-mpr.log");
  ASSERT_EQ(_putenv(("QUARLO_TEST_RECORD=" + record).c_str()), 0);
  const ModuleHandle module = LoadModule(WindowsPath(QUARLO_TEST_MPR));
  ASSERT_NE(module, nullptr);
  const ProcAddress entry = ModuleEntry(module, kChangeEntryPoint);
  ASSERT_NE(entry, nullptr) << "no export named " << kChangeEntryPoint;
  const std::uintptr_t before = StackPointer();
  for (int i = 0; i < kCalls; ++i) CallPwdChangePasswordA(entry, 0x1234 + i % 2);
  EXPECT_EQ(StackPointer(), before);
  const std::string recorded = Text(record);
  EXPECT_TRUE(recorded.starts_with("SCRSAVE,4660,0,0\nSCRSAVE,4661,0,0\n"))
      << recorded.substr(0, 80);
  EXPECT_EQ(recorded.size(), kCalls * std::string("SCRSAVE,4660,0,0\n").size());
  UnloadModule(module);
  ASSERT_EQ(_putenv("QUARLO_TEST_RECORD="), 0);
}

}  // namespace
}  // namespace quarlo
