#include "render/cellCrops.h"

#include "tilemap/sheetStore.h"

bool CellCrops::remembersFor(const TextureCache& cache) const {
    return &cache == cellCache && cache.releaseCount() == cellCacheReleases;
}

const Texture* CellCrops::find(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw) const {
    if (sheetSlot >= cellsBySlot.size() || !remembersFor(cache)) return nullptr;
    const auto& cells = cellsBySlot[sheetSlot];
    const auto known = cells.find(cellKey(x, y, raw));
    return known == cells.end() ? nullptr : &known->second;
}

void CellCrops::remember(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw, Texture texture) {
    if (sheetSlot == SheetStore::kNoSlot) return;
    if (!remembersFor(cache)) {
        for (auto& cells : cellsBySlot) cells.clear();
        cellCache = &cache;
        cellCacheReleases = cache.releaseCount();
    }
    if (sheetSlot >= cellsBySlot.size()) cellsBySlot.resize(sheetSlot + 1);
    cellsBySlot[sheetSlot].emplace(cellKey(x, y, raw), texture);
}

void CellCrops::release() {
    cellsBySlot.clear();
    cellCache = nullptr;
    cellCacheReleases = 0;
}
