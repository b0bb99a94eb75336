// Straight-alpha RGBA pictures on the CPU for the Tiled tool: loading through the sheets' decoder,
// the cuts, flips and blends Tiled's renderer makes (those shared with the data library in
// core/pixels.h), and saving.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pixels.h"
#include "tiled/tiledMap.h"

namespace tiled {

using ::blendOver;
using ::cut;
using ::encodePng;
using ::flipped;
using ::Pixels;
using ::place;

// The decoded image of a regular file within the game's budgets for one sheet (bytes and pixels),
// and within `pixelsLeft` where given (lowered by the decode); nullopt when it cannot be read, holds
// no pixels or passes a budget, `problem` (where given) receiving why.
std::optional<Pixels> loadPixels(const std::string& path, std::string* problem = nullptr,
                                 std::uint64_t* pixelsLeft = nullptr);
// Writes a PNG as writeFileAtomically writes a file, raising its tiled::Refusal (the file and the
// system's reason) when it cannot be written; false when the pixels cannot be encoded.
bool savePixels(const Pixels& pixels, const std::string& path);

// Opacity as Qt's painter applies it (alpha times the opacity in 256ths) and a tint multiplied in,
// weighed by the tint's alpha, the tile's own alpha kept.
void applyOpacityAndTint(Pixels& pixels, float opacity, const Rgba& tint);
// Pixels of exactly this colour become transparent, as Tiled does for a tileset's "trans" colour.
void makeTransparent(Pixels& pixels, const Rgba& colour);
// A stable 64-bit hash of the size and pixels, for file names.
std::uint64_t pixelHash(const Pixels& pixels);

}  // namespace tiled
