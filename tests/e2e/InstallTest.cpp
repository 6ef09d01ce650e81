// `cmake --install` into a fresh prefix, and the Debian package, as a user or a packager gets
// them: every file in its place, the desktop files valid, and the installed programs working from
// there (the saver finds its password component in the tree's lib/quarlo).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Harness.h"

#if !defined(QUARLO_CMAKE) || !defined(QUARLO_CPACK)
#error "QUARLO_CMAKE and QUARLO_CPACK must name cmake and cpack"
#endif

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

// Writes the whole text, creating the parent folders first.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The shell's command -v exits 0 only when the program is found on PATH.
bool OnPath(const std::string& program) {
  return RunCommand({"sh", "-c", "command -v " + program}).code == 0;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Reads four bytes from at as a big-endian number: 00 00 00 20 gives 32. The caller must make sure
// at + 4 does not pass the end.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Installs the build into prefix; the install's own output on failure.
::testing::AssertionResult Install(const fs::path& prefix) {
  // Allows 120s; an install that times out reports code -1 with its partial output.
  const CommandResult result = RunCommand(
      {QUARLO_CMAKE, "--install", BuildDir().string(), "--prefix", prefix.string()}, {}, 120s);
  if (result.code == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cmake --install: " << result.code << "\n" << result.out;
}

// Paths under the prefix that an install must create as regular files.
const char* const kTreeFiles[] = {
    "bin/quarlo",
    "bin/quarlo-render",
    "lib/quarlo/PASSWORD.CPL",
    "lib/quarlo/quarlo-lock",
    "etc/pam.d/quarlo",
    "libexec/xscreensaver/quarlo",
    "share/applications/quarlo.desktop",
    "share/icons/hicolor/32x32/apps/quarlo.png",
    "share/icons/hicolor/scalable/apps/quarlo.svg",
    "share/xscreensaver/config/quarlo.xml",
    "share/man/man1/quarlo.1",
    "share/man/man1/quarlo-render.1",
    "share/doc/quarlo/README.md",
};

TEST(Install, PrefixHoldsTheWholeTree) {
  TempDir dir;
  const fs::path prefix = dir.Path() / "prefix";
  ASSERT_TRUE(Install(prefix));
  for (const char* file : kTreeFiles) EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
}

TEST(Install, IconIs32By32WithAPaletteOfAtMost256Colours) {
  TempDir dir;
  ASSERT_TRUE(Install(dir.Path()));
  const std::string png = ReadText(dir.Path() / "share/icons/hicolor/32x32/apps/quarlo.png");
  // An 8-byte signature plus the IHDR chunk (4 length, 4 type, 13 data, 4 CRC) makes 33 bytes.
  // Width is at 16, height at 20, and the colour type at 25.
  ASSERT_GT(png.size(), 33u);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  ASSERT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian(png, 16), 32u);
  EXPECT_EQ(BigEndian(png, 20), 32u);
  EXPECT_EQ(png[25], 3) << "colour type: palette";
  const std::size_t plte = png.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  // A chunk's length sits 4 bytes before its type, and a palette entry takes 3 bytes: a length of
  // 48 gives 16 entries. find takes the first "PLTE" in the file.
  const std::uint32_t entries = BigEndian(png, plte - 4) / 3;
  EXPECT_GE(entries, 2u);
  EXPECT_LE(entries, 256u);

  const std::string svg = ReadText(dir.Path() / "share/icons/hicolor/scalable/apps/quarlo.svg");
  EXPECT_TRUE(Contains(svg, "<svg") && Contains(svg, "viewBox=")) << svg;
}

TEST(Install, DesktopEntryStartsAndConfiguresTheSaver) {
  TempDir dir;
  ASSERT_TRUE(Install(dir.Path()));
  const fs::path desktop = dir.Path() / "share/applications/quarlo.desktop";
  const std::string text = ReadText(desktop);
  // Newlines on both sides make each key match only as a whole line.
  EXPECT_TRUE(Contains(text, "\nType=Application\n")) << text;
  EXPECT_TRUE(Contains(text, "\nExec=quarlo /s\n")) << text;
  EXPECT_TRUE(Contains(text, "\nIcon=quarlo\n")) << text;
  EXPECT_TRUE(Contains(text, "[Desktop Action Configure]\nName=Configure\nExec=quarlo /c\n"))
      << text;
  // Runs the validator only where it is installed; otherwise the text checks above are all that
  // run.
  if (OnPath("desktop-file-validate")) {
    Process validate({"desktop-file-validate", desktop.string()});
    EXPECT_EQ(validate.Wait(), 0) << validate.Stdout() << validate.Stderr();
  }
}

TEST(Install, ManPagesRenderWithoutWarnings) {
  if (!OnPath("groff")) GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
  TempDir dir;
  ASSERT_TRUE(Install(dir.Path()));
  for (const char* page : {"quarlo.1", "quarlo-render.1"}) {
    const fs::path file = dir.Path() / "share/man/man1" / page;
    // -P-cbou: plain text, no overstruck bold or underline.
    Process groff({"groff", "-man", "-Tutf8", "-ww", "-P-cbou", file.string()});
    EXPECT_EQ(groff.Wait(), 0) << page;
    EXPECT_EQ(groff.Stderr(), "") << page;
    EXPECT_TRUE(Contains(groff.Stdout(), "SYNOPSIS")) << page;
  }
}

TEST(Install, XScreenSaverSettingsOfferTheMode) {
  TempDir dir;
  ASSERT_TRUE(Install(dir.Path()));
  const fs::path xml = dir.Path() / "share/xscreensaver/config/quarlo.xml";
  const std::string text = ReadText(xml);
  for (const char* part :
       {"<screensaver name=\"quarlo\" _label=\"Quarlo\">", "<command arg=\"--root\"/>",
        "arg=\"--count %\"", "low=\"1\"", "high=\"1000\"", "default=\"6\"",
        "arg-set=\"--wireframe\"", "arg-set=\"--fps\"", "<_description>"}) {
    EXPECT_TRUE(Contains(text, part)) << part;
  }
  // xmllint --noout checks only that the file is well-formed.
  if (OnPath("xmllint")) {
    EXPECT_EQ(RunCommand({"xmllint", "--noout", xml.string()}).code, 0);
  }
}

TEST(Install, InstalledProgramsRunFromTheTree) {
  TempDir dir;
  ASSERT_TRUE(Install(dir.Path()));
  // Run from the install tree; --scene prints the scene, whose cube count must echo the 3 asked
  // for.
  const CommandResult render =
      RunCommand({(dir.Path() / "bin/quarlo-render").string(), "--cubes", "3", "--scene"});
  EXPECT_EQ(render.code, 0);
  EXPECT_TRUE(Contains(render.out, "\"NumCubes\": 3")) << render.out;

  const CommandResult mode =
      RunCommand({(dir.Path() / "libexec/xscreensaver/quarlo").string(), "--help"});
  EXPECT_EQ(mode.code, 0);
  EXPECT_TRUE(Contains(mode.out, "--root")) << mode.out;
}

// With the password flag set, a key hands over to PASSWORD.CPL: the installed saver keeps running
// and shows its password dialog only when it found the component in the tree's lib/quarlo (without
// it the run would end at the key).
TEST(Install, InstalledSaverFindsItsPasswordComponent) {
  TempDir dir;
  const fs::path prefix = dir.Path() / "prefix";
  ASSERT_TRUE(Install(prefix));
  // A REGEDIT4 file with CRLF lines turning the password flag on; XDG_CONFIG_HOME below points the
  // saver at it.
  WriteFile(dir.Path() / "config/quarlo/user.reg",
            "REGEDIT4\r\n\r\n[Control Panel\\Desktop]\r\n"
            "\"ScreenSaveUsePassword\"=dword:00000001\r\n");
  fs::create_directories(dir.Path() / "runtime");
  // The runtime directory is owner-only (0700).
  fs::permissions(dir.Path() / "runtime", fs::perms::owner_all);

  XServer server;
  ASSERT_TRUE(server.Ok());
  Process saver({(prefix / "bin/quarlo").string(), "/s"},
                server.Env({{"XDG_CONFIG_HOME", (dir.Path() / "config").string()},
                            {"XDG_RUNTIME_DIR", (dir.Path() / "runtime").string()}}));
  std::size_t windows = 0;
  // Waits for the first window or for the saver to exit; windows keeps that count as the baseline.
  ASSERT_TRUE(WaitUntil([&] {
    windows = server.Windows().size();
    return windows > 0 || !saver.Running();
  }));
  ASSERT_TRUE(saver.Running()) << saver.Stderr();

  // A key that arrives before the window takes keys does nothing: press until something happens.
  bool dialog = false;
  // Up to 10 keys, each allowed 2s to raise the window count; a dialog counts only if the saver is
  // still running.
  for (int attempt = 0; attempt < 10 && !dialog && saver.Running(); ++attempt) {
    ASSERT_TRUE(server.XDoTool({"key", "a"}));
    dialog = WaitUntil([&] { return server.Windows().size() > windows || !saver.Running(); }, 2s) &&
             saver.Running();
  }
  EXPECT_TRUE(dialog) << "the run ended instead of asking for the password: " << saver.Stderr();
  // The screenshot is saved whether or not the dialog appeared.
  server.Grab().SavePng(BuildDir() / "tests" / "install-password-dialog.png");
}

TEST(Install, DebianPackageHoldsTheTreeUnderUsrAndEtc) {
  if (!OnPath("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  TempDir dir;
  // Builds the DEB from the build's CPack configuration into the temporary directory, allowing
  // 300s.
  const CommandResult cpack =
      RunCommand({QUARLO_CPACK, "-G", "DEB", "--config",
                  (BuildDir() / "CPackConfig.cmake").string(), "-B", dir.Path().string()},
                 {}, 300s);
  ASSERT_EQ(cpack.code, 0) << cpack.out;
  const fs::path deb = dir.Path() / "quarlo_0.1.0_amd64.deb";
  ASSERT_TRUE(fs::is_regular_file(deb)) << cpack.out;

  // dpkg-deb lists each entry with its path last, so " " + file + "\n" matches only that whole
  // path at a line end.
  const std::string contents = RunCommand({"dpkg-deb", "--contents", deb.string()}).out;
  for (const char* file :
       {"./etc/pam.d/quarlo", "./usr/bin/quarlo", "./usr/bin/quarlo-render",
        "./usr/lib/quarlo/PASSWORD.CPL", "./usr/lib/quarlo/quarlo-lock",
        "./usr/libexec/xscreensaver/quarlo", "./usr/share/xscreensaver/config/quarlo.xml",
        "./usr/share/applications/quarlo.desktop",
        "./usr/share/icons/hicolor/32x32/apps/quarlo.png", "./usr/share/man/man1/quarlo.1"}) {
    EXPECT_TRUE(Contains(contents, std::string(" ") + file + "\n")) << file;
  }
  // Each package is found by substring, so versioned entries in Depends still match.
  const std::string depends = RunCommand({"dpkg-deb", "--field", deb.string(), "Depends"}).out;
  for (const char* package : {"libqt6widgets6", "libpam0g", "libxcb1", "libpng16-16"}) {
    EXPECT_TRUE(Contains(depends, package)) << depends;
  }
}

}  // namespace
}  // namespace quarlo::e2e
