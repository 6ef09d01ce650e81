// The juggling scene: the settings, the cube array, the throw schedule and the scale values that
// every step of the juggle shares. The program keeps one; tools and tests make their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/Canvas.h"
#include "render/Cube.h"

namespace quarlo {

inline constexpr std::int32_t kMinCubes = 1;
inline constexpr std::int32_t kMaxCubes = 1000;
inline constexpr std::int32_t kDefaultCubes = 6;
inline constexpr double kDefaultSpinLimit = 0.2;
inline constexpr double kPreviewSpinLimit = 0.1;

struct Scene {
  std::int32_t NumCubes = kDefaultCubes;
  bool Rendered = true;
  double SpinLimit = kDefaultSpinLimit;
  std::int32_t MaxThrow = 0;
  std::string JuggleState;  // '1' and '0'; position k of the text is index k - 1 here
  std::int32_t LastThrow = 0;
  std::vector<TCube> Cubes;
  std::int32_t SceneHeight = 0;
  std::int32_t BeatFrames = 0;
  std::int32_t CubeSize = 0;
  std::int32_t HandGap = 0;
  std::int32_t ArcWidth = 0;
  long double CubeRadius = 0;
  double Gravity = 0;
  std::int32_t LeftHandX = 0;
  std::int32_t RightHandX = 0;
  TVertex LightSource;
  TVertex Origin;
  TBitmap FrameBitmap;
  // Where the frame bitmap stands on the screen: its left edge (0 in preview).
  std::int32_t ImageLeft = 0;
  // Where each cube was drawn last, on the bitmap (empty where it drew nothing).
  std::vector<TRect> CubeBoxes;
  // Some cube was drawn outside its erase square, so lit pixels may lie outside every box.
  bool Strayed = false;
};

}  // namespace quarlo
