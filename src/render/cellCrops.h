// The layer textures already found for the cells of each sheet during one load or generation, so
// that a repeated cell skips building and looking up its cache key. Sheets are named by their slot
// in the load's sheet store; the textures belong to one cache, and are forgotten when it changes.
#pragma once

#include <cstddef>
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
    struct KnownCell {
        int x;
        int y;
        bool raw;
        Texture texture;
    };
    bool remembersFor(const TextureCache& cache) const;

    std::vector<std::vector<KnownCell>> cellsBySlot;
    // The cache the remembered cells belong to, and how often it had been released then.
    const TextureCache* cellCache = nullptr;
    std::size_t cellCacheReleases = 0;
};
