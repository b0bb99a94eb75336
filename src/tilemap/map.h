// A room: a tile map loaded from a JSON file, its layer textures borrowed from the shared cache,
// drawn at its world position with a fade that follows whether it is the current room.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <raylib.h>

#include "tilemap/mapFile.h"
#include "tilemap/textureCache.h"
#include "tilemap/tile.h"

class Map {
public:
    // Opacity units per second at speed factor 1.
    static constexpr float kFadeRate = 70.0f;
    static constexpr float kOpaque = 255.0f;
    // Bounds that keep a hostile file from exhausting memory (see mapFile).
    static constexpr int kMaxMapSide = mapFile::kMaxMapSide;
    static constexpr int kMaxTileSide = mapFile::kMaxTileSide;

    // An empty room slot: no cache, no tiles; it draws nothing.
    Map() = default;
    // A room on the shared cache; puts the missing-texture entry first when the cache lacks it.
    explicit Map(TextureCache& cache);

    // Replaces the content by the file's. Reports its own failures and raises nothing.
    void loadMap(const std::string& path);
    Tile initTile(const nlohmann::json& entry, bool isDefault, int column, int row);
    void generateTextureTile(Tile& tile);

    // Opacity step by GetFrameTime(), then the tiles.
    void draw(float speed);
    // The same with an explicit frame time.
    void draw(float speed, float frameTime);
    void stepAlpha(float speed, float frameTime);
    void drawTiles() const;

    void changeAlpha(float change);
    float getAlpha() const;
    int getWidth() const;
    int getHeight() const;
    void unloadMap();

    // Display state, read and written by the map manager.
    bool active = false;
    bool showAll = false;
    bool animated = true;
    Vector2 position{0.0f, 0.0f};

    TextureCache* textureCache = nullptr;  // shared, not owned
    float alpha = 0.0f;
    std::string missingTexturePath = "assets/mapData/assets/default/Missing.png";
    std::string mapPath;
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;
    std::vector<std::vector<Tile>> tiles;

private:
    Texture composeLayer(const std::string& sheetPath, bool raw);
    Texture missingTexture() const;
};
