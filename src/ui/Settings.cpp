#include "ui/Settings.h"

#include <algorithm>

#include "platform/Paths.h"

namespace quarlo {
namespace {

constexpr const char* kFileName = "QuarloSS.INI";
constexpr const char* kSection = "Screen Saver.Quarlo Screen Saver";
constexpr const char* kNumCubesKey = "NumCubes1";
constexpr const char* kRenderedKey = "Rendered1";

}  // namespace

void LoadSettings(Scene& scene) {
  const TIniFile file(ConfigDirectory() / kFileName);
  // The scene needs at least one cube; the setup dialog never stores more than kMaxCubes.
  scene.NumCubes =
      std::clamp(file.ReadInteger(kSection, kNumCubesKey, scene.NumCubes), kMinCubes, kMaxCubes);
  scene.Rendered = file.ReadBool(kSection, kRenderedKey, scene.Rendered);
}

void SaveSettings(const Scene& scene, IniFileSystem& file_system) {
  TIniFile file(EnsureConfigDirectory() / kFileName, kFileName, file_system);
  file.WriteInteger(kSection, kNumCubesKey, scene.NumCubes);
  file.WriteBool(kSection, kRenderedKey, scene.Rendered);
}

}  // namespace quarlo
