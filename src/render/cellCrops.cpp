#include "render/cellCrops.h"

#include "tilemap/sheetStore.h"

Texture CellCrops::texture(TextureCache& cache, const std::string& sheetPath, std::size_t sheetSlot, const Image& sheet,
                           int x, int y, bool raw, int cellWidth, int cellHeight, BuildBudget& budget) {
    if (const Texture* known = find(cache, sheetSlot, x, y, raw)) return *known;
    writeCacheKey(keyScratch, sheetPath, x, y, raw);
    Texture texture{};
    if (const Texture* cached = cache.find(keyScratch)) {
        texture = *cached;
    } else {
        budget.chargeTexture();
        if (raw) {
            texture = LoadTextureFromImage(sheet);
        } else {
            Image cell = copyCell(sheet, x, y, cellWidth, cellHeight);
            texture = LoadTextureFromImage(cell);
            UnloadImage(cell);
        }
        cache.append(keyScratch, texture);
    }
    remember(cache, sheetSlot, x, y, raw, texture);
    return texture;
}

bool CellCrops::remembersFor(const TextureCache& cache) const { return &cache == cellCache; }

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
    }
    if (sheetSlot >= cellsBySlot.size()) cellsBySlot.resize(sheetSlot + 1);
    cellsBySlot[sheetSlot].emplace(cellKey(x, y, raw), texture);
}

void CellCrops::release() {
    cellsBySlot.clear();
    cellCache = nullptr;
}
