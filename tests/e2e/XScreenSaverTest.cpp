// The display mode as a person uses it: the real XScreenSaver daemon, with quarlo in its programs
// list, blanking a private Xvfb on request. The daemon refuses to run as root, so a root test runs
// it (and the mode) as "nobody" on a server that lets any local client in.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "Harness.h"

#ifndef QUARLO_HACK
#error "QUARLO_HACK must name the display mode's executable"
#endif

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
  return RunCommand({"sh", "-c", "command -v " + program}).code == 0;
}

// Cubes in the middle band where a 1024x768 screen's frame stands (six solid cubes: columns
// 327..696), black on both sides of it, and some cube thrown well above the hands (y 737): the
// frames go on.
bool ShowsJuggle(const Image& image) {
  if (image.width != 1024 || image.height != 768) return false;
  constexpr std::int32_t kLeft = 327;
  constexpr std::int32_t kRight = 697;
  constexpr std::int32_t kAboveHands = 600;
  std::int64_t flying = 0;
  for (std::int32_t y = 0; y < image.height; ++y) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      if (x < kLeft || x >= kRight) {
        if (p != 0) return false;
      } else if (y < kAboveHands &&
                 (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF))) {
        ++flying;
      }
    }
  }
  return flying > 0;
}

TEST(XScreenSaverDaemon, ActivatedDaemonShowsTheJuggle) {
  ASSERT_TRUE(OnPath("xscreensaver") && OnPath("xscreensaver-command"))
      << "the Debian package xscreensaver is missing (scripts/setup.sh installs it)";
  std::vector<std::string> as_user;
  const passwd* nobody = getpwnam("nobody");
  const group* nogroup = getgrnam("nogroup");
  if (getuid() == 0) {
    if (nobody == nullptr || nogroup == nullptr || !OnPath("setpriv")) {
      GTEST_SKIP() << "running as root without a user nobody, group nogroup or setpriv to run "
                      "the daemon as; XScreenSaver refuses to run as root";
    }
    as_user = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  }

  // -ac: the daemon's user holds no cookie for this server.
  XServer server(1024, 768, 24, {"-ac"});
  ASSERT_TRUE(server.Ok());
  TempDir dir;
  const fs::path home = dir.Path() / "home";
  fs::create_directories(home / ".config");
  // A copy in the home folder, so that the daemon's user can run it wherever the build lives.
  const fs::path mode = home / "quarlo";
  fs::copy_file(QUARLO_HACK, mode);
  std::ofstream(home / ".xscreensaver") << "mode:\tone\n"
                                           "selected:\t0\n"
                                           "lock:\tFalse\n"
                                           "fade:\tFalse\n"
                                           "unfade:\tFalse\n"
                                           "splash:\tFalse\n"
                                           "dpmsEnabled:\tFalse\n"
                                           "timeout:\t0:30:00\n"
                                           "programs:\t\\\n\t\t"
                                        << mode.string() << " --root\t\\n\n";
  if (!as_user.empty()) {
    fs::permissions(dir.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
      ASSERT_EQ(chown(entry.path().c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    }
    ASSERT_EQ(chown(home.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
  }
  const auto env = server.Env({{"HOME", home.string()},
                               {"XDG_CONFIG_HOME", (home / ".config").string()},
                               {"XDG_RUNTIME_DIR", home.string()}});
  const auto command = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = as_user;
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  };

  Process daemon(command({"xscreensaver", "-no-splash"}), env);
  // The daemon answers once it is up.
  ASSERT_TRUE(WaitUntil([&] {
    return !daemon.Running() ||
           RunCommand(command({"xscreensaver-command", "-activate"}), env).code == 0;
  }));
  ASSERT_TRUE(daemon.Running()) << daemon.Stderr();

  EXPECT_TRUE(WaitUntil([&] { return ShowsJuggle(server.Grab()); }, 20s)) << daemon.Stderr();
  server.Grab().SavePng(BuildDir() / "tests" / "xscreensaver-daemon.png");

  EXPECT_EQ(RunCommand(command({"xscreensaver-command", "-exit"}), env).code, 0);
  EXPECT_TRUE(daemon.Wait(10s).has_value());
}

}  // namespace
}  // namespace quarlo::e2e
