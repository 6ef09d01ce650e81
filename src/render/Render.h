// The renderer's entry point: turns every cube by its spins, picks its far corner, then draws all
// cubes into the canvas as lit faces or wire-frame edges.
#pragma once

#include <span>

#include "raster/Canvas.h"
#include "render/Cube.h"

namespace quarlo {

// What the drawing pass reads of the scene besides the cubes.
struct RenderSettings {
  bool Rendered = true;
  TVertex LightSource;
  TVertex Origin;
};

// With `drawn` (one per cube), each cube's changed rectangle goes there as well.
void RenderCubes(std::span<TCube> cubes, const RenderSettings& settings, TCanvas& canvas,
                 std::span<TRect> drawn = {});

// The rotation pass alone: turns corners about the centre and normals about Origin, x then y then
// z, and sets FarCorner.
void RotateCubes(std::span<TCube> cubes, const TVertex& origin);

// The drawing pass alone.
void DrawCubes(std::span<const TCube> cubes, const RenderSettings& settings, TCanvas& canvas,
               std::span<TRect> drawn = {});
void DrawFace(const TCube& cube, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3,
              const TVertex& light_source, TCanvas& canvas);
void DrawEdge(const TCube& cube, std::int32_t first, std::int32_t second, TCanvas& canvas);

}  // namespace quarlo
