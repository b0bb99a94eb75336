// A room as drawn: a view of one furnished room (see furnish.h) at its world position, each layer a
// picture of the dungeon's shared LayerPictures drawn from the atlas pages, with a fade that follows
// whether it is the current room. The header fields are the room's as read.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <raylib.h>

#include "core/dataPaths.h"
#include "core/random.h"
#include "dungeon/furnish.h"
#include "render/atlasPages.h"
#include "render/drawView.h"
#include "tilemap/layerPictures.h"
#include "tilemap/mapFile.h"
#include "tilemap/roomTemplate.h"
#include "tilemap/tile.h"

// Writes a load's lines on standard output, each coloured and flushed; their data is escaped.
void writeConsole(const std::vector<ConsoleLine>& lines);

class Map {
public:
    // Opacity units per second at speed factor 1.
    static constexpr float kFadeRate = 70.0f;
    static constexpr float kOpaque = 255.0f;
    // Bounds that keep a hostile file from exhausting memory (see mapFile).
    static constexpr int kMaxMapSide = mapFile::kMaxMapSide;
    static constexpr int kMaxTileSide = mapFile::kMaxTileSide;

    // An empty room slot: no pictures, no tiles; it draws nothing.
    Map() = default;
    // A room on the dungeon's pictures; puts the missing image first when they lack it.
    explicit Map(LayerPictures& pictures);

    // Replaces the content by the file's, furnished alone as the room at `origin` (cell (0, 0) of a
    // dungeon of a random seed where none is given). Reports its own failures and raises nothing.
    void loadMap(const std::string& path);
    void loadMap(const std::string& path, RoomOrigin origin, const FurnishBudgets& budgets = {});
    // Shows a furnished room whose pictures are this map's: its header fields as read (the others
    // keep their values), its tiles and its extent.
    void show(std::shared_ptr<const FurnishedRoom> room);

    // Opacity step by the frame time, then every layer at zoom 1 from the pages.
    void draw(const AtlasPages& pages, float speed, float frameTime);
    void stepAlpha(float speed, float frameTime);
    // True when drawing would show the tiles: opacity above 0, or the overview.
    bool showsTiles() const { return alpha > 0.0f || showAll; }
    // Every layer the pass can show, as a rectangle of the page that holds its picture.
    void drawTiles(const AtlasPages& pages, const DrawClip& clip) const;
    // Calls drawLayer(pictureId, x, y, tint) for every layer in drawing order: rows, tiles, layers.
    template <typename DrawLayer>
    void forEachLayer(DrawLayer drawLayer) const;

    // The world rectangle that the tiles cover as drawn, a layer used whole or a tile beyond the
    // declared size included. Kept by loading, setTiles and unloading.
    Rectangle drawnBounds() const;

    // The rows of tiles, in the order of the file's "rows", each row's tiles in the order they were
    // placed, each with its images: a copy built on request, for readers outside drawing.
    std::vector<std::vector<Tile>> tiles() const;
    // Replaces the tiles by these (each tile's layers are its images' ids, of this room's
    // pictures); the header stays.
    void setTiles(const std::vector<std::vector<Tile>>& rows);
    bool hasTiles() const { return tileCount() > 0; }
    std::size_t rowCount() const { return hasTemplate() ? furnished->keptRows : 0; }
    std::size_t tileCount() const { return hasTemplate() ? furnished->tileCount() : 0; }
    // The template the tiles come from; null when there are none.
    std::shared_ptr<const RoomTemplate> tileTemplate() const {
        return hasTemplate() ? furnished->roomTemplate : nullptr;
    }
    // One picture id per layer of the tiles, in drawing order.
    const std::vector<std::uint32_t>& layerPictures() const;
    // The furnished room shown; null for none.
    const std::shared_ptr<const FurnishedRoom>& furnishedRoom() const { return furnished; }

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

    LayerPictures* pictures = nullptr;  // shared, not owned
    float alpha = 0.0f;
    std::string missingTexturePath = kMissingTexturePath;
    std::string mapPath;
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;
    // What the tiles cover, relative to the map's drawn corner.
    Rectangle drawnExtent{0.0f, 0.0f, 0.0f, 0.0f};

private:
    bool hasTemplate() const { return furnished != nullptr && furnished->roomTemplate != nullptr; }
    void clearTiles();

    std::shared_ptr<const FurnishedRoom> furnished;
};

template <typename DrawLayer>
void Map::forEachLayer(DrawLayer drawLayer) const {
    const Color tint = showAll ? WHITE : Color{255, 255, 255, static_cast<unsigned char>(std::round(alpha))};
    const int originX = static_cast<int>(std::round(position.x));
    const int originY = static_cast<int>(std::round(position.y));
    if (!hasTemplate()) return;
    const std::size_t shown = tileCount();
    const RoomTemplate& room = *furnished->roomTemplate;
    const std::uint32_t* ids = furnished->pictureIds.data();
    for (std::size_t place = 0; place < shown; ++place) {
        const RoomTemplate::TemplateTile& tile = room.tiles[place];
        const int x = originX + tile.column * tileWidth;
        const int y = originY + tile.row * tileHeight;
        for (std::uint32_t layer = 0; layer < tile.layerCount; ++layer)
            drawLayer(ids[tile.firstLayer + layer], x, y, tint);
    }
}
