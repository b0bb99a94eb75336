// A room: a tile map loaded from a JSON file, its layer textures borrowed from the shared cache,
// drawn at its world position with a fade that follows whether it is the current room. Its tiles
// are those of the file's template, shared by every room made from the file; the room itself holds
// one texture handle per layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <raylib.h>
#include <nlohmann/json.hpp>

#include "core/dataPaths.h"
#include "render/drawView.h"
#include "render/loadContext.h"
#include "render/textureAtlas.h"
#include "render/textureCache.h"
#include "tilemap/mapFile.h"
#include "tilemap/roomTemplate.h"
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
    // The same, taking the file's template and decoded sheets from (and leaving them in) a context
    // shared with the other loads of a generation, and drawing the cells from its engine.
    void loadMap(const std::string& path, LoadContext& context);
    // The same on a context of its own whose layers draw their cells from `cells`.
    void loadMap(const std::string& path, std::mt19937& cells);
    // Composes the tile's layer textures; without a context, from sheets decoded for this tile alone.
    void generateTextureTile(Tile& tile);
    void generateTextureTile(Tile& tile, LoadContext& context);

    // Opacity step by GetFrameTime(), then every layer from its own texture.
    void draw(float speed);
    // The same with an explicit frame time.
    void draw(float speed, float frameTime);
    void stepAlpha(float speed, float frameTime);
    // True when drawing would show the tiles: opacity above 0, or the overview.
    bool showsTiles() const { return alpha > 0.0f || showAll; }
    // Every layer the pass can show, from the atlas where it holds the layer's texture, else from
    // its own.
    void drawTiles(const TextureAtlas& atlas, const DrawClip& clip) const;
    // Every layer from its own texture: the plain way, one draw call per layer.
    void drawTilesOneByOne() const;

    // The world rectangle that the tiles cover as drawn, a layer used whole or a tile beyond the
    // declared size included. Kept by loading, setTiles and unloading; call measureDrawnExtent after
    // changing the textures by hand.
    Rectangle drawnBounds() const;
    void measureDrawnExtent();

    // The rows of tiles, in the order of the file's "rows", each row's tiles in the order they were
    // placed, each with its textures: a copy built on request, for readers outside drawing.
    std::vector<std::vector<Tile>> tiles() const;
    // Replaces the tiles by these (each tile's layers are its textures); the header stays.
    void setTiles(const std::vector<std::vector<Tile>>& rows);
    bool hasTiles() const { return tileCount() > 0; }
    std::size_t rowCount() const { return roomTemplate == nullptr ? 0 : keptRows; }
    std::size_t tileCount() const;
    // The template the tiles come from; null when there are none.
    const std::shared_ptr<const RoomTemplate>& tileTemplate() const { return roomTemplate; }
    // One texture per layer of the tiles, in drawing order.
    const std::vector<Texture>& layerTextures() const { return textures; }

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
    template <typename DrawLayer>
    void forEachLayer(DrawLayer drawLayer) const;

    // What the layers of one load share: the load's context, the template's entry, and the random
    // engine once a layer has drawn from it.
    struct LayerDraw {
        LoadContext& context;
        RoomTemplates::Entry& entry;
        std::mt19937* engine = nullptr;
    };
    // Builds the template's tiles, in the loader's order, into `textures`; raises BudgetExceeded.
    void instantiate(LoadContext& context, RoomTemplates::Entry& entry);
    // One tile of the template: charged to the budget, then each layer's cell drawn and its texture
    // composed into `textures`.
    void initTile(LayerDraw& draw, const RoomTemplate::TemplateTile& tile);
    Texture composeLayer(LayerDraw& draw, std::uint32_t sheetIndex, bool raw, const CellPlace* drawn);
    Texture composeLayer(LoadContext& context, const std::string& sheetPath, const Image& image, std::size_t sheetSlot,
                         bool raw);
    Texture missingTexture() const;
    void clearTiles();

    std::shared_ptr<const RoomTemplate> roomTemplate;
    // Rows of the template shown: fewer than it keeps when a budget stopped the load.
    std::size_t keptRows = 0;
    std::vector<Texture> textures;
};
