#include "render/cellCrops.h"

#include "tilemap/sheetStore.h"

Texture CellCrops::texture(TextureCache& cache, const std::string& sheetPath, std::size_t sheetSlot, const Image& sheet,
                           int x, int y, bool raw, int cellWidth, int cellHeight) {
    if (const Texture* known = find(cache, sheetSlot, x, y, raw)) return *known;
    writeCacheKey(keyScratch, sheetPath, x, y, raw);
    Texture texture{};
    if (const Texture* cached = cache.find(keyScratch)) {
        texture = *cached;
    } else if (raw) {
        texture = LoadTextureFromImage(sheet);
        cache.append(keyScratch, texture);
    } else {
        Image cell = copyCell(sheet, x, y, cellWidth, cellHeight);
        texture = LoadTextureFromImage(cell);
        UnloadImage(cell);
        cache.append(keyScratch, texture);
    }
    remember(cache, sheetSlot, x, y, raw, texture);
    return texture;
}

bool CellCrops::remembersFor(const TextureCache& cache) const { return &cache == cellCache; }

const Texture* CellCrops::find(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw) const {
    if (sheetSlot >= cellsBySlot.size() || !remembersFor(cache)) return nullptr;
    for (const KnownCell& cell : cellsBySlot[sheetSlot]) {
        if (cell.x == x && cell.y == y && cell.raw == raw) return &cell.texture;
    }
    return nullptr;
}

void CellCrops::remember(const TextureCache& cache, std::size_t sheetSlot, int x, int y, bool raw, Texture texture) {
    if (sheetSlot == SheetStore::kNoSlot) return;
    if (!remembersFor(cache)) {
        for (std::vector<KnownCell>& cells : cellsBySlot) cells.clear();
        cellCache = &cache;
    }
    if (sheetSlot >= cellsBySlot.size()) cellsBySlot.resize(sheetSlot + 1);
    cellsBySlot[sheetSlot].push_back(KnownCell{x, y, raw, texture});
}

void CellCrops::release() {
    cellsBySlot.clear();
    cellCache = nullptr;
}
