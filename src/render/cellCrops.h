// The layer textures already found for the cells of each sheet during one load or generation, so
// that a repeated cell skips building and looking up its cache key. Sheets are named by their slot
// in the load's sheet store; the textures belong to one cache, and are forgotten when it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <raylib.h>

#include "render/textureCache.h"

class CellCrops {
public:
    // The texture of the cell (x, y) of the sheet in that slot, or of the whole sheet for raw, as
    // remembered for this cache; null when not remembered or when the slot is SheetStore::kNoSlot.
    const Texture* find(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw) const;
    // Remembers a cell's texture; nothing for SheetStore::kNoSlot. A different cache, or the same
    // one released since, first forgets every cell remembered before.
    void remember(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw, Texture texture);
    // Forgets every cell; call it whenever the sheet store's slots are released.
    void release();

private:
    // A cell origin and whether the layer is raw, in one number: x and y are not negative.
    static std::uint64_t cellKey(int x, int y, bool raw) {
        return raw ? UINT64_MAX : (static_cast<std::uint64_t>(x) << 32) | static_cast<std::uint32_t>(y);
    }
    bool remembersFor(const TextureCache& cache) const;

    // Looked up by hash: a sheet of many small cells may have a texture for each of thousands.
    std::vector<std::unordered_map<std::uint64_t, Texture>> cellsBySlot;
    // The cache the remembered cells belong to, and how often it had been released then.
    const TextureCache* cellCache = nullptr;
    std::size_t cellCacheReleases = 0;
};
