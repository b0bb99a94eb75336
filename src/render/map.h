// A room: a tile map loaded from a JSON file, each layer showing a picture of the dungeon's shared
// LayerPictures, drawn at its world position from the atlas pages with a fade that follows whether
// it is the current room. Its tiles are those of the file's template, shared by every room made
// from the file; the room itself holds one picture id per layer.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <raylib.h>
#include <nlohmann/json.hpp>

#include "core/dataPaths.h"
#include "core/random.h"
#include "render/atlasPages.h"
#include "render/drawView.h"
#include "render/loadContext.h"
#include "tilemap/layerPictures.h"
#include "tilemap/mapFile.h"
#include "tilemap/roomTemplate.h"
#include "tilemap/tile.h"

// The layers of a room made from a template, their cells drawn and their pictures looked up ahead of
// its load and away from it (see Map::fillLayers): the load then only finds or makes the pictures
// that were not known yet.
struct FilledLayers {
    // A layer whose picture was not known when its cell was drawn.
    struct Open {
        std::uint32_t layer = 0;
        CellPlace place;  // (0, 0) for a layer that uses its sheet whole
    };
    std::vector<std::uint32_t> ids;  // by template layer; 0 for an open layer
    std::vector<Open> open;          // in the order the loader builds them
};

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

    // Replaces the content by the file's. Reports its own failures and raises nothing.
    void loadMap(const std::string& path);
    // The same, taking the file's template and decoded sheets from (and leaving them in) a context
    // shared with the other loads of a generation, the cells drawn for the room at context.room.
    void loadMap(const std::string& path, LoadContext& context);
    // The same on a context of its own, as the room at `origin`.
    void loadMap(const std::string& path, RoomOrigin origin);
    // The same for a file whose entry fillsAhead, its layers filled ahead for the room at
    // context.room, and `filled` taken.
    void loadMap(const std::string& path, LoadContext& context, FilledLayers& filled);

    // Whether the layers of rooms made from this entry can be filled ahead: its sheets are bound and
    // looked up, and each sheet a layer draws a cell of keeps its cells' pictures.
    static bool fillsAhead(const RoomTemplates::Entry& entry);
    // Draws the cells of the room at `origin` made from the entry (one that fillsAhead) and looks
    // their pictures up, in the loader's order. Any number of threads may fill at once while no load
    // goes on: the pictures found are those the loads before made.
    static void fillLayers(const RoomTemplates::Entry& entry, RoomOrigin origin, FilledLayers& filled);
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
    void measureDrawnExtent();

    // The rows of tiles, in the order of the file's "rows", each row's tiles in the order they were
    // placed, each with its images: a copy built on request, for readers outside drawing.
    std::vector<std::vector<Tile>> tiles() const;
    // Replaces the tiles by these (each tile's layers are its images' ids, of this room's
    // pictures); the header stays.
    void setTiles(const std::vector<std::vector<Tile>>& rows);
    bool hasTiles() const { return tileCount() > 0; }
    std::size_t rowCount() const { return roomTemplate == nullptr ? 0 : keptRows; }
    std::size_t tileCount() const;
    // The template the tiles come from; null when there are none.
    const std::shared_ptr<const RoomTemplate>& tileTemplate() const { return roomTemplate; }
    // One picture id per layer of the tiles, in drawing order.
    const std::vector<std::uint32_t>& layerPictures() const { return pictureIds; }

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
    // What the layers of one load share: the load's context and the template's entry.
    struct LayerDraw {
        LoadContext& context;
        RoomTemplates::Entry& entry;
        bool fromSheets = true;  // no layer has shown the missing image for a failure of its own
    };
    // Builds the template's tiles, in the loader's order, into `pictureIds`; raises BudgetExceeded.
    // True where every layer shows a picture of its sheet (or that sheet's stand-in).
    bool instantiate(LoadContext& context, RoomTemplates::Entry& entry);
    // The same from layers filled ahead: the pictures still open found or made, in the loader's order.
    bool takeFilled(LoadContext& context, RoomTemplates::Entry& entry, FilledLayers& filled);
    void load(const std::string& path, LoadContext& context, FilledLayers* filled);
    // The layers of one tile of the template (charged to the budget by instantiate): each layer's
    // cell drawn and its picture found or added.
    void initTile(LayerDraw& draw, const RoomTemplate::TemplateTile& tile);
    // `where` is the layer's place, from which its cell is drawn unless `drawn` gives the cell.
    std::uint32_t composeLayer(LayerDraw& draw, std::uint32_t sheetIndex, bool raw, const LayerPlace& where,
                               const CellPlace* drawn);
    // The picture of the rectangle of `sheet` under its key, added (and charged) when new.
    std::uint32_t picture(LayerDraw& draw, const std::string& sheetPath, const Image& sheet, int x, int y, bool raw);
    std::uint32_t missingPicture() const;
    void clearTiles();

    std::shared_ptr<const RoomTemplate> roomTemplate;
    // Rows of the template shown: fewer than it keeps when a budget stopped the load.
    std::size_t keptRows = 0;
    std::vector<std::uint32_t> pictureIds;
    // Storage reused for the key of every new layer picture.
    std::string keyScratch;
};

template <typename DrawLayer>
void Map::forEachLayer(DrawLayer drawLayer) const {
    const Color tint = showAll ? WHITE : Color{255, 255, 255, static_cast<unsigned char>(std::round(alpha))};
    const int originX = static_cast<int>(std::round(position.x));
    const int originY = static_cast<int>(std::round(position.y));
    if (roomTemplate == nullptr) return;
    const std::size_t shown = tileCount();
    const std::uint32_t* ids = pictureIds.data();
    for (std::size_t place = 0; place < shown; ++place) {
        const RoomTemplate::TemplateTile& tile = roomTemplate->tiles[place];
        const int x = originX + tile.column * tileWidth;
        const int y = originY + tile.row * tileHeight;
        for (std::uint32_t layer = 0; layer < tile.layerCount; ++layer)
            drawLayer(ids[tile.firstLayer + layer], x, y, tint);
    }
}
