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
#ifdef __EMSCRIPTEN__
    // A browser's console is no terminal, though emscripten's isatty says it is: escapes would
    // show there as text.
    static_cast<void>(color);
    std::cout << printable(message) << std::endl;
#else
    std::cout << color << printable(message) << ColorTerm::Reset << std::endl;
#endif
}

constexpr const char* kImageFailure =
    "[LOAD MAP][initTile()][LOAD IMAGE] IMPOSSIBLE TO LOAD IMAGE, APPLY MISSING IMAGE : ";

// One line for each sheet the store refused since the last report.
void reportRefusals(SheetStore& sheets) {
    if (!sheets.hasRefusals()) return;
    for (const std::string& refusal : sheets.takeRefusals()) logLine(ColorTerm::Red, kImageFailure + refusal);
}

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

void Map::loadMap(const std::string& path, std::mt19937& cells) {
    LoadContext context;
    context.cells = &cells;
    loadMap(path, context);
}

void Map::loadMap(const std::string& path, LoadContext& context) {
    logLine(ColorTerm::Blue, "[LOAD MAP] loading new map : " + path);
    context.budget.startRoom();
    mapPath = path;
    clearTiles();
    try {
        if (textureCache == nullptr) throw std::logic_error("this map has no texture cache to load into");
        RoomTemplates::Entry& entry = context.templates.entry(
            path, [&context](const std::string& file) -> const json& { return context.documents.document(file); });
        const RoomTemplate& room = *entry.room;
        // The header fields read before a failure are set; the others keep their values.
        int* const header[] = {&width, &height, &tileWidth, &tileHeight};
        const int read[] = {room.width, room.height, room.tileWidth, room.tileHeight};
        for (int field = 0; field < std::min(room.headerFields, 4); ++field) *header[field] = read[field];
        if (room.headerFields == RoomTemplate::kHeaderFields) defaultTexture = room.defaultTexture;
        roomTemplate = entry.room;
        instantiate(context, entry);
        if (room.failed) {
            logLine(ColorTerm::Red, "[LOAD MAP] IMPOSSIBLE TO LOAD MAP : " + room.failure);
        } else {
            logLine(ColorTerm::Green, "[LOAD MAP] Succes to load : " + mapPath);
        }
    } catch (const std::exception& error) {
        logLine(ColorTerm::Red, std::string("[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ") + error.what());
    }
    if (roomTemplate != nullptr) textures.resize(roomTemplate->layersBeforeRow(keptRows));
    measureDrawnExtent();
}

void Map::instantiate(LoadContext& context, RoomTemplates::Entry& entry) {
    const RoomTemplate& room = *entry.room;
    if (entry.sheetRound != context.sheets.round() || entry.textureCache != textureCache ||
        entry.sheets.size() != room.sheetPaths.size()) {
        entry.sheets.assign(room.sheetPaths.size(), RoomTemplates::Sheet{});
        entry.sheetRound = context.sheets.round();
        entry.textureCache = textureCache;
    }
    textures.assign(room.layers.size(), Texture{});
    keptRows = 0;
    LayerDraw draw{context, entry, nullptr};
    // Rows are built one after the other: every row before the one being built is complete.
    for (const std::uint32_t place : room.buildOrder) {
        const RoomTemplate::TemplateTile& tile = room.tiles[place];
        keptRows = static_cast<std::size_t>(tile.row);
        initTile(draw, tile);
    }
    keptRows = room.keptRows();
}

void Map::initTile(LayerDraw& draw, const RoomTemplate::TemplateTile& tile) {
    const RoomTemplate& room = *draw.entry.room;
    draw.context.budget.charge(tile.layerCount);
    for (std::uint32_t layer = tile.firstLayer; layer < tile.firstLayer + tile.layerCount; ++layer) {
        const RoomTemplate::Layer layerRecord = room.layers[layer];
        RoomTemplates::Sheet& sheet = draw.entry.sheets[layerRecord.sheet];
        // The common case first: a cell of a sheet seen before, whose texture is known.
        if (!layerRecord.raw && !sheet.cells.empty() && draw.engine != nullptr) {
            const CellPlace place = drawCell(sheet.grid, *draw.engine);
            const Texture& known = sheet.cells[static_cast<std::size_t>(place.row) * sheet.grid.columns + place.column];
            textures[layer] = known.id != 0 ? known : composeLayer(draw, layerRecord.sheet, false, &place);
            continue;
        }
        textures[layer] = composeLayer(draw, layerRecord.sheet, layerRecord.raw, nullptr);
    }
}

// The texture of one template layer: as composeLayer below, with what the template found for the
// sheet before (its image, grid and cell textures) taken from the entry. `drawn` is the cell when it
// has been drawn already. An error fails the layer alone, which shows the missing image; a used-up
// budget fails the room.
Texture Map::composeLayer(LayerDraw& draw, std::uint32_t sheetIndex, bool raw, const CellPlace* drawn) {
    LoadContext& context = draw.context;
    RoomTemplates::Sheet& sheet = draw.entry.sheets[sheetIndex];
    const std::string& sheetPath = draw.entry.room->sheetPaths[sheetIndex];
    try {
        if (sheet.image == nullptr) {
            sheet.image = &context.sheets.sheet(sheetPath, missingTexturePath);
            sheet.slot = context.sheets.latestSlot();
            reportRefusals(context.sheets);
            sheet.grid = cellGrid(*sheet.image, tileWidth, tileHeight);
            if (sheet.grid.columns * static_cast<long long>(sheet.grid.rows) <= RoomTemplates::kMaxKeptCells) {
                sheet.cells.assign(static_cast<std::size_t>(sheet.grid.columns * sheet.grid.rows), Texture{});
            }
        }
        if (raw) {
            if (sheet.whole.id == 0) {
                sheet.whole = context.crops.texture(*textureCache, sheetPath, sheet.slot, *sheet.image, 0, 0, true,
                                                    tileWidth, tileHeight, context.budget);
            }
            return sheet.whole;
        }
        CellPlace place;
        if (drawn != nullptr) {
            place = *drawn;
        } else if (sheet.grid.drawsColumn || sheet.grid.drawsRow) {
            // The engine is taken on the first draw: a load with none fails this layer.
            if (draw.engine == nullptr) draw.engine = context.cells;
            if (draw.engine == nullptr) throw std::logic_error("this load has no random engine to draw cells from");
            place = drawCell(sheet.grid, *draw.engine);
        }
        const std::size_t cell = static_cast<std::size_t>(place.row) * sheet.grid.columns + place.column;
        if (cell < sheet.cells.size() && sheet.cells[cell].id != 0) return sheet.cells[cell];
        const Texture texture =
            context.crops.texture(*textureCache, sheetPath, sheet.slot, *sheet.image, place.column * tileWidth,
                                  place.row * tileHeight, false, tileWidth, tileHeight, context.budget);
        if (cell < sheet.cells.size()) sheet.cells[cell] = texture;
        return texture;
    } catch (const BudgetExceeded&) {
        throw;
    } catch (const std::exception& error) {
        logLine(ColorTerm::Red, kImageFailure + std::string(error.what()));
        return missingTexture();
    }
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
            const Image& image = context.sheets.sheet(tile.sprites[layer], missingTexturePath);
            reportRefusals(context.sheets);
            tile.textures.push_back(
                composeLayer(context, tile.sprites[layer], image, context.sheets.latestSlot(), tile.rawFlags[layer]));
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
Texture Map::composeLayer(LoadContext& context, const std::string& sheetPath, const Image& image, std::size_t sheetSlot,
                          bool raw) {
    if (context.cells == nullptr) throw std::logic_error("this load has no random engine to draw cells from");
    const auto [x, y] = chooseLayerCell(image, raw, tileWidth, tileHeight, *context.cells);
    return context.crops.texture(*textureCache, sheetPath, sheetSlot, image, x, y, raw, tileWidth, tileHeight,
                                 context.budget);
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
    if (roomTemplate == nullptr) return;
    const std::size_t shown = tileCount();
    const Texture* texture = textures.data();
    for (std::size_t place = 0; place < shown; ++place) {
        const RoomTemplate::TemplateTile& tile = roomTemplate->tiles[place];
        const int x = originX + tile.column * tileWidth;
        const int y = originY + tile.row * tileHeight;
        for (std::uint32_t layer = 0; layer < tile.layerCount; ++layer)
            drawLayer(texture[tile.firstLayer + layer], x, y, tint);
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
    const std::size_t shown = tileCount();
    for (std::size_t place = 0; place < shown; ++place) {
        const RoomTemplate::TemplateTile& tile = roomTemplate->tiles[place];
        const float x = static_cast<float>(tile.column * tileWidth);
        const float y = static_cast<float>(tile.row * tileHeight);
        for (std::uint32_t layer = 0; layer < tile.layerCount; ++layer) {
            const Texture& texture = textures[tile.firstLayer + layer];
            const float layerRight = x + static_cast<float>(texture.width);
            const float layerBottom = y + static_cast<float>(texture.height);
            left = any ? std::min(left, x) : x;
            top = any ? std::min(top, y) : y;
            right = any ? std::max(right, layerRight) : layerRight;
            bottom = any ? std::max(bottom, layerBottom) : layerBottom;
            any = true;
        }
    }
    drawnExtent = Rectangle{left, top, right - left, bottom - top};
}

// --- Tiles as rows ---

std::size_t Map::tileCount() const { return roomTemplate == nullptr ? 0 : roomTemplate->rowStarts[keptRows]; }

std::vector<std::vector<Tile>> Map::tiles() const {
    std::vector<std::vector<Tile>> rows(rowCount());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::uint32_t place = roomTemplate->rowStarts[row]; place < roomTemplate->rowStarts[row + 1]; ++place) {
            Tile tile = roomTemplate->tileAt(place);
            const RoomTemplate::TemplateTile& record = roomTemplate->tiles[place];
            tile.textures.assign(textures.begin() + record.firstLayer,
                                 textures.begin() + record.firstLayer + record.layerCount);
            rows[row].push_back(std::move(tile));
        }
    }
    return rows;
}

void Map::setTiles(const std::vector<std::vector<Tile>>& rows) {
    auto room = std::make_shared<const RoomTemplate>(templateOfRows(rows));
    textures.assign(room->layers.size(), Texture{});
    std::size_t place = 0;
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            const std::uint32_t first = room->tiles[place++].firstLayer;
            std::copy(tile.textures.begin(), tile.textures.end(), textures.begin() + first);
        }
    }
    keptRows = room->keptRows();
    roomTemplate = std::move(room);
    measureDrawnExtent();
}

void Map::clearTiles() {
    roomTemplate.reset();
    keptRows = 0;
    textures.clear();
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
    clearTiles();
    measureDrawnExtent();
    logLine(ColorTerm::Green, "[UNLOAD MAP] succes to unload : " + mapPath);
}
