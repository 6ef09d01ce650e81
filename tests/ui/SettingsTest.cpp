#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "ui/Settings.h"

namespace quarlo {
namespace {

namespace fs = std::filesystem;

const std::string kHeader = "[Screen Saver.Quarlo Screen Saver]\r\n";

// The message of the EIniFileException that action throws.
template <typename Action>
std::string SaveError(Action action) {
  try {
    action();
  } catch (const EIniFileException& error) {
    return error.what();
  }
  return "no EIniFileException";
}

// XDG_CONFIG_HOME points at a fresh folder for each test.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "quarlo-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_home = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_old_config_home = old;
    ::setenv("XDG_CONFIG_HOME", m_home.c_str(), 1);
    m_file = m_home / "quarlo" / "QuarloSS.INI";
  }
  void TearDown() override {
    if (m_old_config_home) {
      ::setenv("XDG_CONFIG_HOME", m_old_config_home->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(m_home);
  }

  void Put(const std::string& content) const {
    fs::create_directories(m_file.parent_path());
    std::ofstream(m_file, std::ios::binary) << content;
  }
  [[nodiscard]] std::string Get() const {
    std::ostringstream content;
    content << std::ifstream(m_file, std::ios::binary).rdbuf();
    return content.str();
  }

  fs::path m_home;
  fs::path m_file;
  std::optional<std::string> m_old_config_home;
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

TEST_P(LoadSettingsTest, ReadsOrKeepsTheValuesInMemory) {
  const LoadCase& c = GetParam();
  if (c.content) Put(*c.content);
  Scene scene;
  scene.NumCubes = c.cubes_before;
  scene.Rendered = c.rendered_before;
  LoadSettings(scene);
  EXPECT_EQ(scene.NumCubes, c.cubes);
  EXPECT_EQ(scene.Rendered, c.rendered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadSettingsTest,
    testing::Values(
        LoadCase{"NoFile", std::nullopt, 9, false, 9, false},
        LoadCase{"OnlyNumCubes", kHeader + "NumCubes1=12\r\n", 6, true, 12, true},
        LoadCase{"Both", kHeader + "NumCubes1=0x10\r\nRendered1=0\r\n", 6, true, 16, false},
        LoadCase{"RenderedNonZero", kHeader + "Rendered1=-1\r\n", 6, false, 6, true},
        LoadCase{"NotIntegersKeepMemory", kHeader + "NumCubes1=12abc\r\nRendered1=yes\r\n", 9,
                 false, 9, false},
        LoadCase{"OtherSectionIgnored", "[Screen Saver.Other]\r\nNumCubes1=12\r\nRendered1=0\r\n",
                 6, true, 6, true},
        LoadCase{"TooManyToMaximum", kHeader + "NumCubes1=5000\r\n", 6, true, kMaxCubes, true},
        LoadCase{"ZeroToMinimum", kHeader + "NumCubes1=0\r\n", 6, true, kMinCubes, true},
        LoadCase{"NegativeToMinimum", kHeader + "NumCubes1=-3\r\n", 6, true, kMinCubes, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsTest, SaveCreatesTheFolderAndFile) {
  Scene scene;  // the start-up defaults: 6 cubes, shaded
  SaveSettings(scene);
  EXPECT_EQ(Get(), kHeader + "NumCubes1=6\r\nRendered1=1\r\n");
}

TEST_F(SettingsTest, SaveChangesOnlyItsTwoLines) {
  Put("[Other]\r\nNumCubes1=1\r\n\r\n" + kHeader + "  rendered1 = 1\r\nNumCubes1=3\r\n; end\r\n");
  Scene scene;
  scene.NumCubes = 12;
  scene.Rendered = false;
  SaveSettings(scene);
  EXPECT_EQ(Get(), "[Other]\r\nNumCubes1=1\r\n\r\n" + kHeader +
                       "rendered1=0\r\nNumCubes1=12\r\n; end\r\n");
  Scene loaded;
  LoadSettings(loaded);
  EXPECT_EQ(loaded.NumCubes, 12);
  EXPECT_FALSE(loaded.Rendered);
}

// Counts the renames, each of which fails, so a second key's write would show.
class RefusingRename : public IniFileSystem {
 public:
  int Rename(const char*, const char*) override {
    ++renames;
    errno = EACCES;
    return -1;
  }
  int renames = 0;
};

TEST_F(SettingsTest, AFailedWriteStopsTheSaveAndReachesTheCaller) {
  const std::string before = kHeader + "NumCubes1=3\r\n";
  Put(before);
  RefusingRename refusing;
  EXPECT_EQ(SaveError([&] { SaveSettings(Scene{}, refusing); }), "Unable to write to QuarloSS.INI");
  EXPECT_EQ(refusing.renames, 1);
  EXPECT_EQ(Get(), before);
}

TEST_F(SettingsTest, AFolderInPlaceOfTheFileFailsTheSave) {
  fs::create_directories(m_file);
  Scene scene;
  scene.NumCubes = 9;
  LoadSettings(scene);
  EXPECT_EQ(scene.NumCubes, 9);
  EXPECT_EQ(SaveError([&] { SaveSettings(scene); }), "Unable to write to QuarloSS.INI");
  EXPECT_TRUE(fs::is_directory(m_file));
}

}  // namespace
}  // namespace quarlo
