// The layer textures of sheet cells: each cut from its decoded sheet and uploaded once per cache
// key, and remembered for the rest of one load or generation, so that a repeated cell skips
// building and looking up its key. Sheets are named by their slot in the load's sheet store. The
// textures belong to one cache: they are forgotten when loads use another, and the owner releases
// them whenever it releases that cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <raylib.h>

#include "render/textureCache.h"
#include "tilemap/buildBudget.h"

class CellCrops {
public:
    // The texture of the cell (x, y) of `sheet`, of cellWidth x cellHeight pixels clipped to the
    // sheet, or of the whole sheet for raw: remembered, else found in the cache under its key, else
    // cut, uploaded and appended to the cache. `sheet` is the image the sheet store gave for
    // sheetPath, in the slot sheetSlot.
    // A texture that has to be made is charged to `budget` first (BudgetExceeded when none is left).
    Texture texture(TextureCache& cache, const std::string& sheetPath, std::size_t sheetSlot, const Image& sheet, int x,
                    int y, bool raw, int cellWidth, int cellHeight, BuildBudget& budget);
    // The texture of the cell (x, y) of the sheet in that slot, or of the whole sheet for raw, as
    // remembered for this cache; null when not remembered or when the slot is SheetStore::kNoSlot.
    const Texture* find(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw) const;
    // Remembers a cell's texture; nothing for SheetStore::kNoSlot. A different cache first forgets
    // every cell remembered before.
    void remember(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw, Texture texture);
    // Forgets every cell; call it whenever the sheet store's slots or the cache are released.
    void release();

private:
    // A cell origin and whether the layer is raw, in one number: x and y are not negative.
    static std::uint64_t cellKey(int x, int y, bool raw) {
        return raw ? UINT64_MAX : (static_cast<std::uint64_t>(x) << 32) | static_cast<std::uint32_t>(y);
    }
    bool remembersFor(const TextureCache& cache) const;

    // Looked up by hash: a sheet of many small cells may have a texture for each of thousands.
    std::vector<std::unordered_map<std::uint64_t, Texture>> cellsBySlot;
    // Storage reused for the cache key of every layer, so that looking a key up allocates nothing.
    std::string keyScratch;
    // The cache the remembered cells belong to.
    const TextureCache* cellCache = nullptr;
};
