#include "juggle/SceneScale.h"

#include <cassert>
#include <cmath>

#include "platform/Random.h"

namespace quarlo {
namespace {

using Extended = long double;

// The constants in which the full-screen and preview rules differ.
struct ScaleRules {
  Extended cube_base;  // 140 full screen, 160 preview
  Extended arc_base;   // 400 full screen, 440 preview
};

void ResetSchedule(Scene& scene) {
  assert(scene.NumCubes >= kMinCubes && scene.NumCubes <= kMaxCubes);
  const auto count = static_cast<std::size_t>(scene.NumCubes);
  scene.Cubes.assign(count, TCube{});
  scene.MaxThrow = 2 * scene.NumCubes - 1;
  scene.LastThrow = 0;
  scene.JuggleState.assign(count, '1');
  scene.JuggleState.append(count, '0');
}

// Frames per beat, cube size, hand gap, arc width, radius and gravity from the scale s.
void ComputeScale(Scene& scene, Extended s, const ScaleRules& rules) {
  const Extended max_throw = scene.MaxThrow;
  const Extended p = std::exp(Extended{0.7L} * std::log(max_throw));

  scene.BeatFrames = Trunc(45 / p);
  if (scene.BeatFrames < 1) scene.BeatFrames = 1;

  scene.CubeSize = Trunc(rules.cube_base * s / p);
  if (scene.CubeSize < 5) scene.CubeSize = 5;
  if (scene.CubeSize > Trunc(80 * s)) scene.CubeSize = Trunc(80 * s);  // the cap wins

  scene.HandGap = Trunc(500 * s / p);
  if (scene.HandGap > Trunc(125 * s)) scene.HandGap = Trunc(125 * s);
  if (scene.HandGap < Trunc(50 * s)) scene.HandGap = Trunc(50 * s);  // the floor wins

  scene.ArcWidth = Trunc(rules.arc_base * s / p);
  if (scene.ArcWidth > Trunc(100 * s)) scene.ArcWidth = Trunc(100 * s);
  if (scene.ArcWidth < Trunc(30 * s)) scene.ArcWidth = Trunc(30 * s);

  const Extended half = Real(scene.CubeSize) / 2;
  scene.CubeRadius = std::sqrt(half * half * 3) + 2;

  // The highest throw lifts a centre from the resting line to about a radius below the top:
  // a throw that stays up T frames rises Gravity * T^2 / 8.
  const std::int64_t room = 8 * (std::int64_t{scene.SceneHeight} - Round(2 * scene.CubeRadius));
  const Extended beat = scene.BeatFrames;
  Extended airborne = beat * (max_throw - Extended{0.5L});
  // With one cube every throw is a 1, which stays up a third of a beat longer.
  if (scene.NumCubes == 1) airborne += Trunc(beat * Extended{0.5L} / Extended{1.5L});
  scene.Gravity = static_cast<double>(static_cast<Extended>(room) / (airborne * airborne));
}

}  // namespace

void ComputeScene(Scene& scene, std::int32_t screen_width, std::int32_t image_height) {
  scene.SceneHeight = image_height;
  ResetSchedule(scene);
  Randomize();
  const auto width_scale = static_cast<double>(Real(screen_width) / 800);
  ComputeScale(scene, width_scale, {140, 400});
  if (!scene.Rendered) {
    // After gravity: the wire-frame pen is wider, so it needs more room to erase and rest.
    scene.CubeRadius += Round(Real(scene.CubeSize) / 30);
  }
  const std::int32_t width = Round(2 * scene.CubeRadius) + scene.HandGap + 2 * scene.ArcWidth;
  scene.ImageLeft = Trunc(Real(screen_width - width) / 2);
  scene.FrameBitmap.SetSize(width, image_height);
  scene.FrameBitmap.Canvas().Pen.Width = scene.Rendered ? 1 : Round(Real(scene.CubeSize) / 15);
}

void ComputePreviewScene(Scene& scene, std::int32_t preview_width, std::int32_t preview_height) {
  scene.FrameBitmap.SetSize(preview_width, preview_height);
  scene.FrameBitmap.Canvas().Pen.Width = 1;
  scene.ImageLeft = 0;
  scene.SceneHeight = preview_height;
  ResetSchedule(scene);
  ComputeScale(scene, Real(preview_width) / 800, {160, 440});
  scene.SpinLimit = kPreviewSpinLimit;
}

}  // namespace quarlo
