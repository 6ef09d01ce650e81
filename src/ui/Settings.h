// The two user settings (number of cubes, shaded or wire-frame) kept between runs in the profile
// file QuarloSS.INI in the per-user configuration folder.
#pragma once

#include "juggle/Scene.h"
#include "platform/IniFile.h"

namespace quarlo {

// Reads NumCubes and Rendered into the scene; whatever is missing or unreadable keeps the value in
// memory. A NumCubes outside kMinCubes..kMaxCubes (a file edited by hand) goes to the nearer bound.
void LoadSettings(Scene& scene);
// Writes NumCubes, then Rendered. Throws EIniFileException "Unable to write to QuarloSS.INI" when a
// write fails; the keys after the failed one are not attempted.
void SaveSettings(const Scene& scene, IniFileSystem& file_system = DefaultIniFileSystem());

}  // namespace quarlo
