/*
 * Tests LoadSettings and SaveSettings against a settings file in a fresh configuration folder.
 * Loading reads NumCubes1 and Rendered1 from the saver's section, clamps the count and keeps the
 * in-memory value for any key that is missing or unreadable. Saving rewrites only those two lines
 * in place. A failed write reaches the caller as an EIniFileException, and one test passes its own
 * IniFileSystem to make every replacement fail.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "TempConfigHome.h"
#include "ui/Settings.h"

namespace quarlo {
namespace {

// The message of the EIniFileException that action throws.
template <typename Action>
std::string SaveError(Action action) {
  // Any other exception passes through, and an action that does not throw returns a text that no
  // expected message matches.
  try {
    action();
  } catch (const EIniFileException& error) {
    return error.what();
  }
  return "no EIniFileException";
}

class SettingsTest : public testing::Test {
 protected:
  TempConfigHome m_config;
};

struct LoadCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file
  std::int32_t cubes_before;
  bool rendered_before;
  std::int32_t cubes;
  bool rendered;
};

class LoadSettingsTest : public SettingsTest, public testing::WithParamInterface<LoadCase> {};

// The scene starts from values that differ from the file, so a kept value can be told apart from
// one that was read.
TEST_P(LoadSettingsTest, ReadsOrKeepsTheValuesInMemory) {
  const LoadCase& c = GetParam();
  if (c.content) m_config.Put(*c.content);
  Scene scene;
  scene.NumCubes = c.cubes_before;
  scene.Rendered = c.rendered_before;
  LoadSettings(scene);
  EXPECT_EQ(scene.NumCubes, c.cubes);
  EXPECT_EQ(scene.Rendered, c.rendered);
}

// The rows show that hex is read (0x10 gives 16), that any non-zero Rendered1 means shaded, that a
// value with trailing text is ignored, that other sections are ignored, and that counts are
// clamped to kMinCubes..kMaxCubes.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadSettingsTest,
    testing::Values(
        LoadCase{"NoFile", std::nullopt, 9, false, 9, false},
        LoadCase{"OnlyNumCubes", kSettingsHeader + "NumCubes1=12\r\n", 6, true, 12, true},
        LoadCase{"Both", kSettingsHeader + "NumCubes1=0x10\r\nRendered1=0\r\n", 6, true, 16, false},
        LoadCase{"RenderedNonZero", kSettingsHeader + "Rendered1=-1\r\n", 6, false, 6, true},
        LoadCase{"NotIntegersKeepMemory", kSettingsHeader + "NumCubes1=12abc\r\nRendered1=yes\r\n",
                 9, false, 9, false},
        LoadCase{"OtherSectionIgnored", "[Screen Saver.Other]\r\nNumCubes1=12\r\nRendered1=0\r\n",
                 6, true, 6, true},
        LoadCase{"TooManyToMaximum", kSettingsHeader + "NumCubes1=5000\r\n", 6, true, kMaxCubes,
                 true},
        LoadCase{"ZeroToMinimum", kSettingsHeader + "NumCubes1=0\r\n", 6, true, kMinCubes, true},
        LoadCase{"NegativeToMinimum", kSettingsHeader + "NumCubes1=-3\r\n", 6, true, kMinCubes,
                 true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsTest, SaveCreatesTheFolderAndFile) {
  Scene scene;  // the start-up defaults: 6 cubes, shaded
  SaveSettings(scene);
  EXPECT_EQ(m_config.Get(), kSettingsHeader + "NumCubes1=6\r\nRendered1=1\r\n");
}

// Keys are matched without regard to case or surrounding spaces, and the rewritten line keeps the
// file's own spelling of the key; other sections, blank lines and the comment are kept, and a
// reload reads the new values back.
TEST_F(SettingsTest, SaveChangesOnlyItsTwoLines) {
  m_config.Put("[Other]\r\nNumCubes1=1\r\n\r\n" + kSettingsHeader +
               "  rendered1 = 1\r\nNumCubes1=3\r\n; end\r\n");
  Scene scene;
  scene.NumCubes = 12;
  scene.Rendered = false;
  SaveSettings(scene);
  EXPECT_EQ(m_config.Get(), "[Other]\r\nNumCubes1=1\r\n\r\n" + kSettingsHeader +
                                "rendered1=0\r\nNumCubes1=12\r\n; end\r\n");
  Scene loaded;
  LoadSettings(loaded);
  EXPECT_EQ(loaded.NumCubes, 12);
  EXPECT_FALSE(loaded.Rendered);
}

// Counts the replacements, each of which fails, so a second key's write would show.
class RefusingReplace : public IniFileSystem {
 public:
  // Reads go through to the default file system, so SaveSettings sees the real file and only the
  // replacement fails.
  ReadResult ReadFile(const std::filesystem::path& path, std::string& bytes) override {
    return DefaultIniFileSystem().ReadFile(path, bytes);
  }
  bool ReplaceFile(const std::filesystem::path&, std::string_view) override {
    ++replaces;
    return false;
  }
  int replaces = 0;
};

// One replacement means the first failed write throws before the second key is attempted, and the
// file on disk keeps its old bytes.
TEST_F(SettingsTest, AFailedWriteStopsTheSaveAndReachesTheCaller) {
  const std::string before = kSettingsHeader + "NumCubes1=3\r\n";
  m_config.Put(before);
  RefusingReplace refusing;
  EXPECT_EQ(SaveError([&] { SaveSettings(Scene{}, refusing); }), "Unable to write to QuarloSS.INI");
  EXPECT_EQ(refusing.replaces, 1);
  EXPECT_EQ(m_config.Get(), before);
}

// With a folder at the file's path, loading keeps the 9 already in memory, saving throws, and the
// folder is left in place.
TEST_F(SettingsTest, AFolderInPlaceOfTheFileFailsTheSave) {
  m_config.BlockFile();
  Scene scene;
  scene.NumCubes = 9;
  LoadSettings(scene);
  EXPECT_EQ(scene.NumCubes, 9);
  EXPECT_EQ(SaveError([&] { SaveSettings(scene); }), "Unable to write to QuarloSS.INI");
  EXPECT_TRUE(std::filesystem::is_directory(m_config.File()));
}

}  // namespace
}  // namespace quarlo
