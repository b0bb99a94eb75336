// Straight-alpha RGBA pictures on the CPU for the Tiled tool: loading through raylib's image
// functions (no window needed), the cuts, flips and blends Tiled's renderer makes, and saving.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pixels.h"
#include "tiled/tiledMap.h"

namespace tiled {

using ::Pixels;

// The decoded image of a regular file within the game's budgets for one sheet (bytes and pixels),
// and within `pixelsLeft` where given (lowered by the decode); nullopt when it cannot be read, holds
// no pixels or passes a budget, `problem` (where given) receiving why.
std::optional<Pixels> loadPixels(const std::string& path, std::string* problem = nullptr,
                                 std::uint64_t* pixelsLeft = nullptr);
// The pixels as a PNG file's bytes; nullopt when they cannot be encoded.
std::optional<std::string> encodePng(const Pixels& pixels);
// Writes a PNG as writeFileAtomically writes a file, raising its tiled::Refusal (the file and the
// system's reason) when it cannot be written; false when the pixels cannot be encoded.
bool savePixels(const Pixels& pixels, const std::string& path);

// The rectangle (x, y, width, height) of `source`, clipped to it; the rest stays transparent.
Pixels cut(const Pixels& source, int x, int y, int width, int height);
// Tiled's flips: the diagonal one (x and y swapped) first, then horizontal, then vertical.
Pixels flipped(const Pixels& source, bool horizontal, bool vertical, bool diagonal);
// Opacity as Qt's painter applies it (alpha times the opacity in 256ths) and a tint multiplied in,
// weighed by the tint's alpha, the tile's own alpha kept.
void applyOpacityAndTint(Pixels& pixels, float opacity, const Rgba& tint);
// Pixels of exactly this colour become transparent, as Tiled does for a tileset's "trans" colour.
void makeTransparent(Pixels& pixels, const Rgba& colour);
// Copies `source` with its top-left at (x, y) over `target`, replacing what is there.
void place(Pixels& target, const Pixels& source, int x, int y);
// Draws `source` with its top-left at (x, y) over `target`, blending by its alpha.
void blendOver(Pixels& target, const Pixels& source, int x, int y);
// A stable 64-bit hash of the size and pixels, for file names.
std::uint64_t pixelHash(const Pixels& pixels);

}  // namespace tiled
