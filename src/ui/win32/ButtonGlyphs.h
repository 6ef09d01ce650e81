// The OK and Cancel buttons' glyphs, drawn by us with the raster so that they look the same on
// every Windows version: a green tick and a red cross.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <type_traits>

#include "raster/Canvas.h"

namespace quarlo {

enum class GlyphKind { kOk, kCancel };

// The glyph on a transparent square of size pixels: 0 (transparent) outside the shape, opaque
// colours inside. size is 16 at 96 dpi.
void DrawButtonGlyph(GlyphKind kind, std::int32_t size, TBitmap& bitmap);

struct IconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using OwnedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// The glyph as an icon with an alpha channel, for BM_SETIMAGE; null when Windows refuses one.
[[nodiscard]] OwnedIcon MakeButtonGlyph(GlyphKind kind, std::int32_t size);

}  // namespace quarlo
