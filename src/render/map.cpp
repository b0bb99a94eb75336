#include "render/map.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "core/colorTerm.h"
#include "core/printable.h"

using nlohmann::json;

namespace {

// Paths and error texts come from data files: their control characters are printed escaped.
void logLine(const char* color, const std::string& message) {
    std::cout << color << printable(message) << ColorTerm::Reset << std::endl;
}

constexpr const char* kImageFailure =
    "[LOAD MAP][initTile()][LOAD IMAGE] IMPOSSIBLE TO LOAD IMAGE, APPLY MISSING IMAGE : ";

}  // namespace

// --- Construction ---

Map::Map(TextureCache& cache) : textureCache(&cache) {
    if (cache.empty() || cache.entries().front().first != TextureCache::kMissingKey) {
        // Read like a sheet, so that no kind of file can block here; an unreadable one draws nothing.
        std::string refusal;
        Image missing = loadSheetImage(missingTexturePath, refusal);
        if (!refusal.empty()) logLine(ColorTerm::Red, kImageFailure + refusal);
        cache.append(TextureCache::kMissingKey, holdsPixels(missing) ? LoadTextureFromImage(missing) : Texture{});
        UnloadImage(missing);
    }
}

// --- Loading ---

void Map::loadMap(const std::string& path) {
    LoadContext context;
    loadMap(path, context);
}

void Map::loadMap(const std::string& path, LoadContext& context) {
    logLine(ColorTerm::Blue, "[LOAD MAP] loading new map : " + path);
    context.budget.startRoom();
    mapPath = path;
    tiles.clear();
    try {
        if (textureCache == nullptr) throw std::logic_error("this map has no texture cache to load into");
        const json& document = context.documents.document(path);
        mapFile::readHeader(document, width, height, tileWidth, tileHeight, defaultTexture);
        mapFile::readRows(
            document, width,
            [this, &context](const json& entry, bool isDefault, int column, int row) {
                return initTile(context, entry, isDefault, column, row);
            },
            tiles);
        logLine(ColorTerm::Green, "[LOAD MAP] Succes to load : " + mapPath);
    } catch (const std::exception& error) {
        logLine(ColorTerm::Red, std::string("[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ") + error.what());
    }
    measureDrawnExtent();
}

Tile Map::initTile(LoadContext& context, const json& entry, bool isDefault, int column, int row) {
    Tile tile = mapFile::readTile(entry, isDefault, column, row, width, defaultTexture);
    context.budget.charge(tile);
    generateTextureTile(tile, context);
    return tile;
}

// --- Layer composition ---

void Map::generateTextureTile(Tile& tile) {
    LoadContext context;
    generateTextureTile(tile, context);
}

void Map::generateTextureTile(Tile& tile, LoadContext& context) {
    tile.textures.reserve(tile.textures.size() + tile.sprites.size());
    for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
        try {
            tile.textures.push_back(composeLayer(context, tile.sprites[layer], tile.rawFlags[layer]));
        } catch (const BudgetExceeded&) {
            throw;  // fails the room, not only the layer
        } catch (const std::exception& error) {
            logLine(ColorTerm::Red, kImageFailure + std::string(error.what()));
            tile.textures.push_back(missingTexture());
        }
    }
}

// The texture of one layer: a random cell of its sheet (or the whole sheet for a raw layer),
// uploaded once per key and shared through the cache afterwards.
Texture Map::composeLayer(LoadContext& context, const std::string& sheetPath, bool raw) {
    const Image& image = context.sheets.sheet(sheetPath, missingTexturePath);
    if (context.sheets.hasRefusals()) {
        for (const std::string& refusal : context.sheets.takeRefusals())
            logLine(ColorTerm::Red, kImageFailure + refusal);
    }
    const auto [x, y] = chooseLayerCell(image, raw, tileWidth, tileHeight);
    return context.crops.texture(*textureCache, sheetPath, context.sheets.latestSlot(), image, x, y, raw, tileWidth,
                                 tileHeight, context.budget);
}

Texture Map::missingTexture() const {
    const Texture* missing = textureCache->find(TextureCache::kMissingKey);
    return missing != nullptr ? *missing : Texture{};
}

// --- Drawing and fading ---

void Map::draw(float speed) { draw(speed, GetFrameTime()); }

void Map::draw(float speed, float frameTime) {
    stepAlpha(speed, frameTime);
    if (showsTiles()) drawTilesOneByOne();
}

void Map::stepAlpha(float speed, float frameTime) {
    if (animated) {
        changeAlpha(active ? frameTime * (speed * kFadeRate) : frameTime * (speed * -kFadeRate));
    } else if (active) {
        changeAlpha(kOpaque);
    }
}

// Calls drawLayer(texture, x, y, tint) for every layer in drawing order: rows, tiles, layers.
template <typename DrawLayer>
void Map::forEachLayer(DrawLayer drawLayer) const {
    const Color tint = showAll ? WHITE : Color{255, 255, 255, static_cast<unsigned char>(std::round(alpha))};
    const int originX = static_cast<int>(std::round(position.x));
    const int originY = static_cast<int>(std::round(position.y));
    for (const std::vector<Tile>& row : tiles) {
        for (const Tile& tile : row) {
            const int x = originX + tile.column * tileWidth;
            const int y = originY + tile.row * tileHeight;
            for (const Texture& texture : tile.textures) drawLayer(texture, x, y, tint);
        }
    }
}

void Map::drawTilesOneByOne() const {
    forEachLayer([](const Texture& texture, int x, int y, Color tint) { DrawTexture(texture, x, y, tint); });
}

// The same quads as DrawTexture gives, with texture coordinates into the atlas, so that successive
// layers stay in one batch. Textures the atlas lacks are drawn from their own texture. Layers that
// would give the pass no fragment (outside its rectangle, or holding no pixel centre) are skipped.
void Map::drawTiles(const TextureAtlas& atlas, const DrawClip& clip) const {
    // A world unit of slack keeps a layer whose edge meets the rectangle's edge within rounding.
    const float left = clip.world.x - 1.0f;
    const float top = clip.world.y - 1.0f;
    const float right = clip.world.x + clip.world.width + 1.0f;
    const float bottom = clip.world.y + clip.world.height + 1.0f;
    forEachLayer([&](const Texture& texture, int x, int y, Color tint) {
        const float layerX = static_cast<float>(x);
        const float layerY = static_cast<float>(y);
        const float width = static_cast<float>(texture.width);
        const float height = static_cast<float>(texture.height);
        if (layerX > right || layerY > bottom || layerX + width < left || layerY + height < top) return;
        if (!holdsPixelCentre(layerX, width, clip.gridOrigin.x, clip.zoom) ||
            !holdsPixelCentre(layerY, height, clip.gridOrigin.y, clip.zoom)) {
            return;
        }
        const TextureAtlas::Cell* cell = atlas.find(texture.id);
        if (cell == nullptr || cell->source.width != width || cell->source.height != height) {
            DrawTexture(texture, x, y, tint);
            return;
        }
        DrawTexturePro(atlas.texture(), cell->source, Rectangle{layerX, layerY, width, height}, Vector2{0.0f, 0.0f},
                       0.0f, tint);
    });
}

void Map::measureDrawnExtent() {
    bool any = false;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    for (const std::vector<Tile>& row : tiles) {
        for (const Tile& tile : row) {
            const float x = static_cast<float>(tile.column * tileWidth);
            const float y = static_cast<float>(tile.row * tileHeight);
            for (const Texture& texture : tile.textures) {
                const float layerRight = x + static_cast<float>(texture.width);
                const float layerBottom = y + static_cast<float>(texture.height);
                left = any ? std::min(left, x) : x;
                top = any ? std::min(top, y) : y;
                right = any ? std::max(right, layerRight) : layerRight;
                bottom = any ? std::max(bottom, layerBottom) : layerBottom;
                any = true;
            }
        }
    }
    drawnExtent = Rectangle{left, top, right - left, bottom - top};
}

Rectangle Map::drawnBounds() const {
    return Rectangle{std::round(position.x) + drawnExtent.x, std::round(position.y) + drawnExtent.y, drawnExtent.width,
                     drawnExtent.height};
}

void Map::changeAlpha(float change) {
    alpha = alpha + change;
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha > kOpaque) alpha = kOpaque;
}

float Map::getAlpha() const { return alpha; }

int Map::getWidth() const { return width * tileWidth; }

int Map::getHeight() const { return height * tileHeight; }

// --- Lifetime ---

void Map::unloadMap() {
    logLine(ColorTerm::Blue, "[UNLOAD MAP] Start unload map : " + mapPath);
    width = 0;
    height = 0;
    tileWidth = 0;
    tileHeight = 0;
    tiles.clear();
    measureDrawnExtent();
    logLine(ColorTerm::Green, "[UNLOAD MAP] succes to unload : " + mapPath);
}
