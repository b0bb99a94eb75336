#include "render/cellCrops.h"

#include "tilemap/sheetStore.h"

bool CellCrops::remembersFor(const TextureCache& cache) const {
    return &cache == cellCache && cache.releaseCount() == cellCacheReleases;
}

const Texture* CellCrops::find(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw) const {
    if (sheetSlot >= cellsBySlot.size() || !remembersFor(cache)) return nullptr;
    for (const KnownCell& cell : cellsBySlot[sheetSlot]) {
        if (cell.x == x && cell.y == y && cell.raw == raw) return &cell.texture;
    }
    return nullptr;
}

void CellCrops::remember(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw,
                         Texture texture) {
    if (sheetSlot == SheetStore::kNoSlot) return;
    if (!remembersFor(cache)) {
        for (std::vector<KnownCell>& cells : cellsBySlot) cells.clear();
        cellCache = &cache;
        cellCacheReleases = cache.releaseCount();
    }
    if (sheetSlot >= cellsBySlot.size()) cellsBySlot.resize(sheetSlot + 1);
    cellsBySlot[sheetSlot].push_back(KnownCell{x, y, raw, texture});
}

void CellCrops::release() {
    cellsBySlot.clear();
    cellCache = nullptr;
    cellCacheReleases = 0;
}
