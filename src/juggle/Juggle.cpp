/*
 * Drives the juggle over a Scene. InitializeJuggle sets the hands around the bitmap's centre,
 * gives each cube a first throw and a negative Tick, then draws. ProcessNextFrame erases, moves,
 * catches and rethrows each cube, bumps every Tick and redraws. RenderScene records where each
 * cube was drawn in CubeBoxes and sets Strayed, and StepEraseRect reads both on the next step.
 */
#include "juggle/Juggle.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#include "juggle/SceneScale.h"
#include "juggle/ThrowPattern.h"
#include "platform/Random.h"
#include "render/CubeGeometry.h"
#include "render/Render.h"

namespace quarlo {
namespace {

using Extended = long double;

// Maps Random() linearly onto -spin_limit..spin_limit: a draw of 0.75 with limit 0.2 gives 0.1.
float RandomSpin(double spin_limit) {
  return static_cast<float>(Extended{Random()} * 2 * spin_limit - spin_limit);
}

void NewSpins(TCube& cube, double spin_limit) {
  cube.SpinX = RandomSpin(spin_limit);
  cube.SpinY = RandomSpin(spin_limit);
  cube.SpinZ = RandomSpin(spin_limit);
}

void RenderScene(Scene& scene) {
  scene.CubeBoxes.resize(scene.Cubes.size());
  RenderCubes(scene.Cubes, {scene.Rendered, scene.LightSource, scene.Origin},
              scene.FrameBitmap.Canvas(), scene.CubeBoxes);
  // Stops at the first stray. Only InitializeJuggle sets Strayed back to false, so after that
  // every step erases whole squares.
  for (std::size_t i = 0; i < scene.Cubes.size() && !scene.Strayed; ++i) {
    // A wide pen can reach past the square; what it leaves there stays until a square covers it.
    const TRect& box = scene.CubeBoxes[i];
    const TRect square = EraseRect(scene, scene.Cubes[i]);
    // A box strays when it is not inside its square, that is, when uniting the two grows the
    // square.
    scene.Strayed = !box.IsEmpty() && box.United(square) != square;
  }
}

std::int32_t FloorY(const Scene& scene) { return scene.SceneHeight - Round(scene.CubeRadius); }

// Where a cube in flight is, Tick frames after its throw.
void Fly(const Scene& scene, const TCube& cube, std::int32_t reach, std::int32_t span,
         std::int32_t& new_x, std::int32_t& new_y) {
  const std::int32_t left = scene.LeftHandX;
  const std::int32_t right = scene.RightHandX;
  const std::int32_t tick = cube.Tick;
  const bool odd = cube.Throw % 2 != 0;
  // Hand 1 catches on the right. An odd throw crosses from the other hand to reach past this one
  // over span frames; an even one moves outward from its own hand by ArcWidth.
  if (cube.Hand == 1) {
    new_x = odd ? left + ((right - left + reach) * tick) / span
                : right + (scene.ArcWidth * tick) / cube.FlightFrames;
  } else {
    new_x = odd ? right - ((right - left + reach) * tick) / span
                : left - (scene.ArcWidth * tick) / cube.FlightFrames;
  }
  // The parabola FloorY - Gravity * Tick * (Span - Tick) / 2, in this order of operations.
  Extended r = FloorY(scene) - Real(span) * scene.Gravity * tick / 2;
  // Adding G*tick*tick/2 back puts y at FloorY at tick 0 and at span, highest at span/2: span 20
  // lifts the cube by G*50.
  r = r + Extended{Real(tick) * scene.Gravity} * tick / 2;
  new_y = Trunc(r);
}

}  // namespace

void InitializeJuggle(Scene& scene) {
  TBitmap& bitmap = scene.FrameBitmap;
  const std::int32_t width = bitmap.Width();
  scene.LeftHandX = Round(Real(width - scene.HandGap) / 2);
  scene.RightHandX = Round(Real(width + scene.HandGap) / 2);

  const std::int32_t floor_y = FloorY(scene);
  for (std::int32_t i = 0; i < scene.NumCubes; ++i) {
    TCube& cube = scene.Cubes[static_cast<std::size_t>(i)];
    GetNextThrow(scene);
    const std::int32_t x = scene.LastThrow;
    const bool odd_throw = x % 2 != 0;
    // Even cubes start on the right, odd ones on the left; Hand is the hand that catches.
    if (i % 2 != 0) {
      cube.X = scene.LeftHandX;
      cube.Hand = odd_throw ? 1 : 0;
    } else {
      cube.X = scene.RightHandX;
      cube.Hand = odd_throw ? 0 : 1;
    }
    cube.Y = floor_y;
    cube.Throw = x;
    // Cube i starts i beats late: with BeatFrames 10, cube 2 has Tick -20.
    cube.Tick = -i * scene.BeatFrames;
  }

  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Color = clBlack;
  canvas.FillRect({0, 0, width, bitmap.Height()});
  scene.Strayed = false;

  scene.Origin = {0, 0, 0};
  scene.LightSource = {static_cast<double>(width), 0, 100};

  for (std::int32_t j = 0; j < scene.NumCubes; ++j) {
    TCube& cube = scene.Cubes[static_cast<std::size_t>(j)];
    // Hues spread evenly: with 6 cubes, cube 3 gets Trunc(765/6) = 127.
    cube.Hue = Trunc(Real(j * 255) / scene.NumCubes);
    cube.Sat = 255;
    cube.Lum = 128;
    NewSpins(cube, scene.SpinLimit);
    cube.Z = 0;
    InitializeCubeVertices(cube, scene.CubeSize);
  }
  RenderScene(scene);
}

TRect EraseRect(const Scene& scene, const TCube& cube) {
  const Extended radius = scene.CubeRadius;
  return {Round(cube.X - radius), Round(cube.Y - radius), Round(cube.X + radius),
          Round(cube.Y + radius)};
}

TRect StepEraseRect(const Scene& scene, std::size_t index) {
  // The boxes are used only once RenderScene has filled one per cube and none strayed.
  if (!scene.Strayed && scene.CubeBoxes.size() == scene.Cubes.size()) {
    return scene.CubeBoxes[index];
  }
  const TRect bitmap = {0, 0, scene.FrameBitmap.Width(), scene.FrameBitmap.Height()};
  return EraseRect(scene, scene.Cubes[index]).Intersected(bitmap);
}

void ProcessNextFrame(Scene& scene) {
  TCanvas& canvas = scene.FrameBitmap.Canvas();
  canvas.Brush.Color = clBlack;
  for (std::size_t i = 0; i < scene.Cubes.size(); ++i) canvas.FillRect(StepEraseRect(scene, i));

  const std::int32_t beat = scene.BeatFrames;
  for (TCube& cube : scene.Cubes) {
    if (cube.Tick < 0) continue;  // still waiting for its first throw
    std::int32_t new_x = 0;
    std::int32_t new_y = Trunc(cube.Y);
    // Flight time is fixed as the throw starts: beat 10 and throw 3 give 25 frames.
    if (cube.Tick == 0) cube.FlightFrames = Trunc(beat * (Real(cube.Throw) - Extended{0.5L}));
    const bool one = cube.Throw == 1;
    const std::int32_t reach = one ? 0 : scene.ArcWidth;
    const std::int32_t span =
        one ? Trunc(beat * Extended{0.5L} / Extended{1.5L}) + cube.FlightFrames : cube.FlightFrames;

    if ((cube.Tick <= cube.FlightFrames && cube.FlightFrames > 0) || (one && cube.Tick <= span)) {
      assert(span > 0);
      Fly(scene, cube, reach, span, new_x, new_y);
    } else {
      // Carried back in from the landing point; a hand holds the cube still.
      cube.SpinX = cube.SpinY = cube.SpinZ = 0;
      const std::int32_t carry_frames = Trunc(beat * Extended{0.5L});
      assert(carry_frames > 0);
      // With beat 10 and a 3, ticks 26..29 give q = reach/5 .. 4*reach/5, sliding the cube back
      // toward its hand until the catch snaps it there.
      const std::int32_t q = Trunc(Real((cube.Tick - cube.FlightFrames) * reach) / carry_frames);
      new_x = cube.Hand == 0 ? scene.LeftHandX - reach + q : scene.RightHandX + reach - q;
    }

    // A 3 at beat 10 is caught at Tick 29. Tick -1 becomes 0 after the increment below, so the new
    // throw starts next frame. An odd throw switches the catching hand.
    if (beat * cube.Throw - 1 == cube.Tick) {  // the catch, and at once the next throw
      new_x = cube.Hand == 0 ? scene.LeftHandX : scene.RightHandX;
      GetNextThrow(scene);
      cube.Throw = scene.LastThrow;
      if (cube.Throw % 2 != 0) cube.Hand = static_cast<std::uint8_t>(1 - cube.Hand);
      cube.Tick = -1;
      NewSpins(cube, scene.SpinLimit);
    }
    MoveCube(cube, new_x, new_y);
  }

  for (TCube& cube : scene.Cubes) ++cube.Tick;
  RenderScene(scene);
}

}  // namespace quarlo
