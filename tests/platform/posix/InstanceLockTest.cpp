/*
 * Checks the single-instance guard. InstanceLockFile picks the lock file's path from a runtime
 * folder, the display and a temp folder, and DisplaySuffix maps each X display to one name.
 * InstanceLock::Acquire takes an exclusive hold that other objects and processes see. The hold
 * ends with its holder, is not inherited across exec, and is refused on anything but the user's
 * own regular file. Acquire reports Acquired, AlreadyRunning or Unavailable.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "ScratchDirectory.h"
#include "platform/InstanceLock.h"

namespace quarlo {
namespace {

// The fallback file in a shared temp folder carries the effective user id, so each user there gets
// a separate file.
std::string UserFileName() { return "QuarloSemaphore-" + std::to_string(::geteuid()); }

// The runtime folder is used only when it is an absolute path to an existing directory, and then
// the name has no uid; any other value falls back to the temp folder. /some/temp is never touched,
// because only paths are compared.
TEST(InstanceLockFileTest, RuntimeDirectoryWhenUsableElseTempFolder) {
  const ScratchDirectory runtime;
  const std::filesystem::path regular_file = runtime.Write("file", "");
  const std::filesystem::path temp = "/some/temp";
  const std::filesystem::path fallback = temp / UserFileName();
  const std::string missing = (runtime.Path() / "missing").string();
  const struct {
    const char* name;
    const char* runtime_directory;
    std::filesystem::path expected;
  } kRows[] = {
      {"unset", nullptr, fallback},
      {"empty", "", fallback},
      {"relative", "run/user", fallback},
      {"missing", missing.c_str(), fallback},
      {"regular file", regular_file.c_str(), fallback},
      {"directory", runtime.Path().c_str(), runtime.Path() / "QuarloSemaphore"},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(InstanceLockFile(row.runtime_directory, nullptr, temp), row.expected) << row.name;
    // With a display, the suffix follows the whole file name in both the runtime and the fallback
    // case.
    const std::filesystem::path expected_for_display = row.expected.string() + "-:0";
    EXPECT_EQ(InstanceLockFile(row.runtime_directory, ":0", temp), expected_for_display)
        << row.name;
  }
}

// The screen number after the display's dot is dropped, so all screens of one display share a
// guard. "unix:0" counts as the local ":0", and '/' becomes '_' so the suffix stays one path
// component. No display, or an empty one, adds nothing.
TEST(InstanceLockFileTest, OneGuardPerDisplay) {
  const struct {
    const char* display;
    const char* suffix;
  } kRows[] = {
      {nullptr, ""},
      {"", ""},
      {":0", "-:0"},
      {":0.0", "-:0"},
      {":0.1", "-:0"},
      {"unix:0", "-:0"},
      {":1", "-:1"},
      {"host:10.0", "-host:10"},
      {"10.0.0.1:2", "-10.0.0.1:2"},
      {"/tmp/launch-x/org.x:0", "-_tmp_launch-x_org.x:0"},
      {"plain", "-plain"},
  };
  for (const auto& row : kRows) {
    const std::string name = row.display != nullptr ? row.display : "(none)";
    EXPECT_EQ(DisplaySuffix(row.display), row.suffix) << name;
  }
}

// ":0" and ":0.0" give the same file, so the second is refused even within one process, while ":1"
// gets a file of its own.
TEST(InstanceLockTest, SaversOnTwoDisplaysDoNotStopEachOther) {
  const ScratchDirectory dir;
  InstanceLock first(InstanceLockFile(dir.Path().c_str(), ":0"));
  InstanceLock same_display(InstanceLockFile(dir.Path().c_str(), ":0.0"));
  InstanceLock other_display(InstanceLockFile(dir.Path().c_str(), ":1"));
  EXPECT_EQ(first.Acquire(), LockResult::Acquired);
  EXPECT_EQ(same_display.Acquire(), LockResult::AlreadyRunning);
  EXPECT_EQ(other_display.Acquire(), LockResult::Acquired);
}

TEST(InstanceLockTest, OneHolderAtATimeUntilClosed) {
  const ScratchDirectory dir;
  const std::filesystem::path file = dir.Path() / "QuarloSemaphore";
  InstanceLock first(file);
  InstanceLock second(file);
  EXPECT_EQ(first.Acquire(), LockResult::Acquired);
  EXPECT_EQ(first.Acquire(), LockResult::Acquired);  // a holder keeps it
  EXPECT_EQ(second.Acquire(), LockResult::AlreadyRunning);
  EXPECT_FALSE(second.Held());
  // Close releases the hold, after which the other object can take it.
  first.Close();
  EXPECT_FALSE(first.Held());
  EXPECT_EQ(second.Acquire(), LockResult::Acquired);
  // The lock file must be readable and writable by its owner only.
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777U, 0600U);
}

TEST(InstanceLockTest, AnotherProcessFindsItRunning) {
  const ScratchDirectory dir;
  const std::filesystem::path file = dir.Path() / "QuarloSemaphore";
  InstanceLock holder(file);
  ASSERT_EQ(holder.Acquire(), LockResult::Acquired);
  // The child's exit status carries its LockResult back, and _exit skips the atexit handlers and
  // destructors the child copied from the test process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock other(file);
    ::_exit(static_cast<int>(other.Acquire()));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(static_cast<LockResult>(WEXITSTATUS(status)), LockResult::AlreadyRunning);
}

TEST(InstanceLockTest, ReleasedWhenTheHolderDies) {
  const ScratchDirectory dir;
  const std::filesystem::path file = dir.Path() / "QuarloSemaphore";
  // The pipe lets the child report its result, so the parent tests the lock only once the child
  // holds it.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock holder(file);
    const char result = static_cast<char>(holder.Acquire());
    if (::write(pipe_ends[1], &result, 1) != 1) ::_exit(1);
    while (true) ::pause();  // held until killed: no Close, no destructor
  }
  ::close(pipe_ends[1]);
  char result = -1;
  // The parent has closed its own write end, so a child that dies before writing makes this read
  // return 0 instead of blocking.
  ASSERT_EQ(::read(pipe_ends[0], &result, 1), 1);
  ::close(pipe_ends[0]);
  ASSERT_EQ(static_cast<LockResult>(result), LockResult::Acquired);
  InstanceLock waiting(file);
  EXPECT_EQ(waiting.Acquire(), LockResult::AlreadyRunning);
  // SIGKILL runs no code in the child, so the release must come from the system dropping the lock
  // with the process.
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  // The same object that was refused can try again and now succeeds.
  EXPECT_EQ(waiting.Acquire(), LockResult::Acquired);
}

// A program the saver starts must not inherit the guard.
TEST(InstanceLockTest, DescriptorIsClosedOnExec) {
  const ScratchDirectory dir;
  const std::filesystem::path file = dir.Path() / "QuarloSemaphore";
  InstanceLock lock(file);
  ASSERT_EQ(lock.Acquire(), LockResult::Acquired);
  int found = 0;
  // /proc/self/fd holds one link per open descriptor; exactly one should point at the lock file,
  // and it must carry FD_CLOEXEC.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // The error_code overload skips entries that vanish or cannot be read instead of throwing.
    if (std::filesystem::read_symlink(entry.path(), error) != file) continue;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ++found;
  }
  EXPECT_EQ(found, 1);
}

// What each row places at, or instead of, the lock path before acquiring.
enum class Planted { MissingFolder, Symlink, DanglingSymlink, Fifo, Directory, OtherOwner };

TEST(InstanceLockTest, RefusesAnythingButOwnRegularFile) {
  const struct {
    const char* name;
    Planted planted;
  } kRows[] = {
      {"missing folder", Planted::MissingFolder},
      {"symlink", Planted::Symlink},
      {"dangling symlink", Planted::DanglingSymlink},
      {"fifo", Planted::Fifo},
      {"directory", Planted::Directory},
      {"other owner", Planted::OtherOwner},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    const ScratchDirectory dir;
    // Named as the fallback lock file would be.
    std::filesystem::path file = dir.Path() / UserFileName();
    const std::filesystem::path target = dir.Path() / "target";
    switch (row.planted) {
      case Planted::MissingFolder:
        // The folder is never created, so no file can be made there.
        file = dir.Path() / "missing" / UserFileName();
        break;
      case Planted::Symlink:
        dir.Write("target", "");
        // A link to an existing regular file is refused too, not followed.
        std::filesystem::create_symlink(target, file);
        break;
      case Planted::DanglingSymlink:
        std::filesystem::create_symlink(target, file);
        break;
      case Planted::Fifo:
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        break;
      case Planted::Directory:
        std::filesystem::create_directory(file);
        break;
      case Planted::OtherOwner:
        if (::geteuid() != 0) continue;  // only root can give a file away
        dir.Write(UserFileName(), "");
        // Hands the file to another uid and gid, so it is no longer the user's own.
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        break;
    }
    InstanceLock lock(file);
    // Every planted case reports Unavailable rather than AlreadyRunning, and no hold is taken.
    EXPECT_EQ(lock.Acquire(), LockResult::Unavailable);
    EXPECT_FALSE(lock.Held());
    if (row.planted == Planted::DanglingSymlink) {
      // Acquire must not have created the file the dangling link points to.
      EXPECT_FALSE(std::filesystem::exists(target));
    }
  }
}

}  // namespace
}  // namespace quarlo
