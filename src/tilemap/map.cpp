#include "tilemap/map.h"

#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "core/colorTerm.h"
#include "core/jsonRead.h"
#include "core/random.h"

using nlohmann::json;

namespace {

void logLine(const char* color, const std::string& message) {
    std::cout << color << message << ColorTerm::Reset << std::endl;
}

// The cell origin along one axis: a random whole cell, or 0 with no draw where the sheet holds one.
int randomCellOrigin(int sheetSize, int cellSize) {
    if (sheetSize <= cellSize) return 0;
    return randomInt(0, sheetSize / cellSize - 1) * cellSize;
}

}  // namespace

// --- Construction ---

Map::Map(TextureCache& cache) : textureCache(&cache) {
    if (cache.empty() || cache.entries().front().first != TextureCache::kMissingKey) {
        cache.append(TextureCache::kMissingKey, LoadTexture(missingTexturePath.c_str()));
    }
}

// --- Loading ---

void Map::loadMap(const std::string& path) {
    logLine(ColorTerm::Blue, "[LOAD MAP] loading new map : " + path);
    mapPath = path;
    tiles.clear();
    try {
        if (textureCache == nullptr) throw std::logic_error("this map has no texture cache to load into");
        const json document = jsonRead::readFile(path);
        mapFile::readHeader(document, width, height, tileWidth, tileHeight, defaultTexture);
        mapFile::readRows(
            document, width,
            [this](const json& entry, bool isDefault, int column, int row) {
                return initTile(entry, isDefault, column, row);
            },
            tiles);
        logLine(ColorTerm::Green, "[LOAD MAP] Succes to load : " + mapPath);
    } catch (const std::exception& error) {
        logLine(ColorTerm::Red, std::string("[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ") + error.what());
    }
}

Tile Map::initTile(const json& entry, bool isDefault, int column, int row) {
    Tile tile = mapFile::readTile(entry, isDefault, column, row, width, defaultTexture);
    generateTextureTile(tile);
    return tile;
}

// --- Layer composition ---

void Map::generateTextureTile(Tile& tile) {
    for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
        try {
            tile.textures.push_back(composeLayer(tile.sprites[layer], tile.rawFlags[layer]));
        } catch (const std::exception& error) {
            logLine(ColorTerm::Red,
                    std::string("[LOAD MAP][initTile()][LOAD IMAGE] IMPOSSIBLE TO LOAD IMAGE, APPLY MISSING IMAGE : ") +
                        error.what());
            tile.textures.push_back(missingTexture());
        }
    }
}

// The texture of one layer: a random cell of its sheet (or the whole sheet for a raw layer),
// uploaded once per key and shared through the cache afterwards.
Texture Map::composeLayer(const std::string& sheetPath, bool raw) {
    Image image = LoadImage(sheetPath.c_str());
    if (image.data == nullptr || image.width < 1 || image.height < 1) {
        UnloadImage(image);
        image = LoadImage(missingTexturePath.c_str());
    }
    const int x = raw ? 0 : randomCellOrigin(image.width, tileWidth);
    const int y = raw ? 0 : randomCellOrigin(image.height, tileHeight);
    const std::string key = cacheKey(sheetPath, x, y, raw);
    Texture texture{};
    if (const Texture* cached = textureCache->find(key)) {
        texture = *cached;
    } else {
        if (!raw) {
            ImageCrop(&image, Rectangle{static_cast<float>(x), static_cast<float>(y), static_cast<float>(tileWidth),
                                        static_cast<float>(tileHeight)});
        }
        texture = LoadTextureFromImage(image);
        textureCache->append(key, texture);
    }
    UnloadImage(image);
    return texture;
}

Texture Map::missingTexture() const {
    const Texture* missing = textureCache->find(TextureCache::kMissingKey);
    return missing != nullptr ? *missing : Texture{};
}

// --- Drawing and fading ---

void Map::draw(float speed) { draw(speed, GetFrameTime()); }

void Map::draw(float speed, float frameTime) {
    stepAlpha(speed, frameTime);
    if (!(alpha > 0.0f) && !showAll) return;
    drawTiles();
}

void Map::stepAlpha(float speed, float frameTime) {
    if (animated) {
        changeAlpha(active ? frameTime * (speed * kFadeRate) : frameTime * (speed * -kFadeRate));
    } else if (active) {
        changeAlpha(kOpaque);
    }
}

void Map::drawTiles() const {
    const Color tint =
        showAll ? WHITE : Color{255, 255, 255, static_cast<unsigned char>(std::round(alpha))};
    const int originX = static_cast<int>(std::round(position.x));
    const int originY = static_cast<int>(std::round(position.y));
    for (const std::vector<Tile>& row : tiles) {
        for (const Tile& tile : row) {
            const int x = originX + tile.column * tileWidth;
            const int y = originY + tile.row * tileHeight;
            for (const Texture& texture : tile.textures) DrawTexture(texture, x, y, tint);
        }
    }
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
    logLine(ColorTerm::Green, "[UNLOAD MAP] succes to unload : " + mapPath);
}
