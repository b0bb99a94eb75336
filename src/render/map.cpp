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

Map::Map(LayerPictures& shared) : pictures(&shared) {
    if (shared.empty() || shared.entries().front().key != LayerPictures::kMissingKey) {
        // Read like a sheet, so that no kind of file can block here; an unreadable one shows nothing.
        std::string refusal;
        Image missing = loadSheetImage(missingTexturePath, refusal);
        if (!refusal.empty()) logLine(ColorTerm::Red, kImageFailure + refusal);
        shared.add(LayerPictures::kMissingKey, LayerPictures::kMissingKey, missing, 0, 0, missing.width,
                   missing.height);
        UnloadImage(missing);
    }
}

// --- Loading ---

void Map::loadMap(const std::string& path) {
    LoadContext context;
    loadMap(path, context);
}

void Map::loadMap(const std::string& path, RoomOrigin origin) {
    LoadContext context;
    context.room = origin;
    loadMap(path, context);
}

void Map::loadMap(const std::string& path, LoadContext& context) { load(path, context, nullptr); }

void Map::loadMap(const std::string& path, LoadContext& context, FilledLayers& filled) { load(path, context, &filled); }

void Map::load(const std::string& path, LoadContext& context, FilledLayers* filled) {
    logLine(ColorTerm::Blue, "[LOAD MAP] loading new map : " + path);
    context.budget.startRoom();
    mapPath = path;
    clearTiles();
    // The entry whose rooms all cover what this one covers, when this room is such a room.
    RoomTemplates::Entry* sharedExtent = nullptr;
    try {
        if (pictures == nullptr) throw std::logic_error("this map has no layer pictures to load into");
        context.serve(*pictures);
        RoomTemplates::Entry& entry = context.templates.entry(
            path, [&context](const std::string& file) { return context.documents.documentOrTaken(file); });
        const RoomTemplate& room = *entry.room;
        // The header fields read before a failure are set; the others keep their values.
        int* const header[] = {&width, &height, &tileWidth, &tileHeight};
        const int read[] = {room.width, room.height, room.tileWidth, room.tileHeight};
        for (int field = 0; field < std::min(room.headerFields, 4); ++field) *header[field] = read[field];
        if (room.headerFields == RoomTemplate::kHeaderFields) defaultTexture = room.defaultTexture;
        roomTemplate = entry.room;
        const bool fromSheets = filled != nullptr ? takeFilled(context, entry, *filled) : instantiate(context, entry);
        if (fromSheets && !room.failed) sharedExtent = &entry;
        if (room.failed) {
            logLine(ColorTerm::Red, "[LOAD MAP] IMPOSSIBLE TO LOAD MAP : " + room.failure);
        } else {
            logLine(ColorTerm::Green, "[LOAD MAP] Succes to load : " + mapPath);
        }
    } catch (const std::exception& error) {
        logLine(ColorTerm::Red, std::string("[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ") + error.what());
    }
    if (roomTemplate != nullptr) pictureIds.resize(roomTemplate->layersBeforeRow(keptRows));
    if (sharedExtent != nullptr && sharedExtent->extentKnown && sharedExtent->sheetsHaveOneCellSize()) {
        drawnExtent = sharedExtent->extent;
        return;
    }
    measureDrawnExtent();
    if (sharedExtent != nullptr && sharedExtent->sheetsHaveOneCellSize()) {
        sharedExtent->extent = drawnExtent;
        sharedExtent->extentKnown = true;
    }
}

bool Map::instantiate(LoadContext& context, RoomTemplates::Entry& entry) {
    const RoomTemplate& room = *entry.room;
    if (entry.sheets.size() != room.sheetPaths.size()) context.templates.bindSheets(entry);
    pictureIds.assign(room.layers.size(), 0);
    keptRows = 0;
    LayerDraw draw{context, entry};
    BuildBudget& budget = context.budget;
    // Where the budgets hold the whole room it is charged at once, and what a failure leaves
    // unbuilt given back; otherwise each tile is charged as it is built.
    const bool chargedWhole = budget.chargeAll(room.buildOrder.size(), room.layers.size());
    std::size_t tilesBuilt = 0;
    std::size_t layersBuilt = 0;
    try {
        // Rows are built one after the other: every row before the one being built is complete.
        for (const std::uint32_t place : room.buildOrder) {
            const RoomTemplate::TemplateTile& tile = room.tiles[place];
            keptRows = static_cast<std::size_t>(tile.row);
            if (!chargedWhole) budget.charge(tile.layerCount);
            // A tile is charged before its layers are built.
            ++tilesBuilt;
            layersBuilt += tile.layerCount;
            initTile(draw, tile);
        }
    } catch (...) {
        if (chargedWhole) budget.refund(room.buildOrder.size() - tilesBuilt, room.layers.size() - layersBuilt);
        throw;
    }
    keptRows = room.keptRows();
    return draw.fromSheets;
}

bool Map::takeFilled(LoadContext& context, RoomTemplates::Entry& entry, FilledLayers& filled) {
    const RoomTemplate& room = *entry.room;
    // Whoever fills ahead makes sure that the budgets hold the room whole.
    if (filled.ids.size() != room.layers.size() ||
        !context.budget.chargeAll(room.buildOrder.size(), room.layers.size())) {
        throw std::logic_error("a room filled ahead does not fit its load");
    }
    pictureIds = std::move(filled.ids);
    keptRows = 0;
    LayerDraw draw{context, entry};
    for (const FilledLayers::Open& open : filled.open) {
        const RoomTemplate::Layer layer = room.layers[open.layer];
        // An open layer's cell was drawn with the fill, and a whole sheet draws none.
        pictureIds[open.layer] =
            composeLayer(draw, layer.sheet, layer.raw, LayerPlace{}, layer.raw ? nullptr : &open.place);
    }
    keptRows = room.keptRows();
    return draw.fromSheets;
}

bool Map::fillsAhead(const RoomTemplates::Entry& entry) {
    const RoomTemplate& room = *entry.room;
    if (entry.sheets.size() != room.sheetPaths.size()) return false;
    for (const RoomTemplates::Sheet* sheet : entry.sheets) {
        if (sheet->image == nullptr) return false;
    }
    for (const RoomTemplate::Layer& layer : room.layers) {
        if (!layer.raw && entry.sheets[layer.sheet]->cells.empty()) return false;
    }
    return true;
}

void Map::fillLayers(const RoomTemplates::Entry& entry, RoomOrigin origin, FilledLayers& filled) {
    const RoomTemplate& room = *entry.room;
    RoomTemplates::Sheet* const* const sheets = entry.sheets.data();
    filled.ids.assign(room.layers.size(), 0);
    filled.open.clear();
    std::uint32_t* const ids = filled.ids.data();
    for (const std::uint32_t place : room.buildOrder) {
        const RoomTemplate::TemplateTile& tile = room.tiles[place];
        const std::uint32_t end = tile.firstLayer + tile.layerCount;
        for (std::uint32_t layer = tile.firstLayer; layer < end; ++layer) {
            const RoomTemplate::Layer record = room.layers[layer];
            RoomTemplates::Sheet& sheet = *sheets[record.sheet];
            CellPlace cell;
            std::uint32_t id = 0;
            if (record.raw) {
                id = sheet.whole;
            } else {
                cell = drawCell(sheet.grid, LayerPlace{origin, tile.column, tile.row, layer - tile.firstLayer});
                id = sheet.cells[sheet.cellIndex(cell)];
            }
            if (id == 0) {
                filled.open.push_back(FilledLayers::Open{layer, cell});
            } else {
                ids[layer] = id;
            }
        }
    }
}

void Map::initTile(LayerDraw& draw, const RoomTemplate::TemplateTile& tile) {
    const RoomTemplate::Layer* const layers = draw.entry.room->layers.data();
    RoomTemplates::Sheet* const* const sheets = draw.entry.sheets.data();
    std::uint32_t* const ids = pictureIds.data();
    const std::uint32_t end = tile.firstLayer + tile.layerCount;
    for (std::uint32_t layer = tile.firstLayer; layer < end; ++layer) {
        const RoomTemplate::Layer layerRecord = layers[layer];
        const RoomTemplates::Sheet& sheet = *sheets[layerRecord.sheet];
        const LayerPlace where{draw.context.room, tile.column, tile.row, layer - tile.firstLayer};
        // The common case first: a cell of a sheet seen before, whose picture is known.
        if (!layerRecord.raw && !sheet.cells.empty()) {
            const CellPlace place = drawCell(sheet.grid, where);
            const std::uint32_t known = sheet.cells[sheet.cellIndex(place)];
            ids[layer] = known != 0 ? known : composeLayer(draw, layerRecord.sheet, false, where, &place);
            continue;
        }
        ids[layer] = composeLayer(draw, layerRecord.sheet, layerRecord.raw, where, nullptr);
    }
}

// The picture of one template layer: a random cell of its sheet (or the whole sheet for a raw
// layer), with what the template found for the sheet before (its image, grid and cell pictures)
// taken from the entry. `drawn` is the cell when it has been drawn already. An error fails the layer
// alone, which shows the missing image; a used-up budget fails the room.
std::uint32_t Map::composeLayer(LayerDraw& draw, std::uint32_t sheetIndex, bool raw, const LayerPlace& where,
                                const CellPlace* drawn) {
    LoadContext& context = draw.context;
    RoomTemplates::Sheet& sheet = *draw.entry.sheets[sheetIndex];
    const std::string& sheetPath = draw.entry.room->sheetPaths[sheetIndex];
    try {
        if (sheet.image == nullptr) {
            sheet.image = &context.sheets.sheet(sheetPath, missingTexturePath);
            reportRefusals(context.sheets);
            sheet.grid = cellGrid(*sheet.image, tileWidth, tileHeight);
            if (sheet.grid.columns * static_cast<long long>(sheet.grid.rows) <= RoomTemplates::kMaxKeptCells) {
                sheet.cells.assign(static_cast<std::size_t>(sheet.grid.columns * sheet.grid.rows), 0);
            }
        }
        if (raw) {
            if (sheet.whole == 0) sheet.whole = picture(draw, sheetPath, *sheet.image, 0, 0, true);
            return sheet.whole;
        }
        const CellPlace place = drawn != nullptr ? *drawn : drawCell(sheet.grid, where);
        const std::size_t cell = sheet.cellIndex(place);
        if (cell < sheet.cells.size() && sheet.cells[cell] != 0) return sheet.cells[cell];
        const std::uint32_t id =
            picture(draw, sheetPath, *sheet.image, place.column * tileWidth, place.row * tileHeight, false);
        const LayerImage& image = pictures->image(id);
        sheet.noteCell(image.width, image.height);
        if (cell < sheet.cells.size()) sheet.cells[cell] = id;
        return id;
    } catch (const BudgetExceeded&) {
        throw;
    } catch (const std::exception& error) {
        logLine(ColorTerm::Red, kImageFailure + std::string(error.what()));
        draw.fromSheets = false;
        return missingPicture();
    }
}

std::uint32_t Map::picture(LayerDraw& draw, const std::string& sheetPath, const Image& sheet, int x, int y, bool raw) {
    writeCacheKey(keyScratch, sheetPath, x, y, raw);
    if (const std::uint32_t known = pictures->find(keyScratch); known != 0) return known;
    draw.context.budget.chargeTexture();
    return raw ? pictures->add(keyScratch, sheetPath, sheet, 0, 0, sheet.width, sheet.height)
               : pictures->add(keyScratch, sheetPath, sheet, x, y, tileWidth, tileHeight);
}

std::uint32_t Map::missingPicture() const { return pictures->find(LayerPictures::kMissingKey); }

// --- Drawing and fading ---

void Map::draw(const AtlasPages& pages, float speed, float frameTime) {
    stepAlpha(speed, frameTime);
    if (!showsTiles()) return;
    constexpr float kEverywhere = 1.0e9f;
    DrawClip everything;
    everything.world = Rectangle{-kEverywhere, -kEverywhere, 2.0f * kEverywhere, 2.0f * kEverywhere};
    drawTiles(pages, everything);
}

void Map::stepAlpha(float speed, float frameTime) {
    if (animated) {
        changeAlpha(active ? frameTime * (speed * kFadeRate) : frameTime * (speed * -kFadeRate));
    } else if (active) {
        changeAlpha(kOpaque);
    }
}

// The quads DrawTexture would give each layer from a texture of its own, with texture coordinates
// into the page that holds its picture, so that successive layers stay in one batch. Layers that
// would give the pass no fragment (outside its rectangle, or holding no pixel centre) are skipped.
void Map::drawTiles(const AtlasPages& pages, const DrawClip& clip) const {
    // A world unit of slack keeps a layer whose edge meets the rectangle's edge within rounding.
    const float left = clip.world.x - 1.0f;
    const float top = clip.world.y - 1.0f;
    const float right = clip.world.x + clip.world.width + 1.0f;
    const float bottom = clip.world.y + clip.world.height + 1.0f;
    forEachLayer([&](std::uint32_t id, int x, int y, Color tint) {
        const AtlasPages::Place* place = pages.find(id);
        if (place == nullptr) return;
        const float layerX = static_cast<float>(x);
        const float layerY = static_cast<float>(y);
        const float width = place->source.width;
        const float height = place->source.height;
        if (layerX > right || layerY > bottom || layerX + width < left || layerY + height < top) return;
        if (!holdsPixelCentre(layerX, width, clip.gridOrigin.x, clip.zoom) ||
            !holdsPixelCentre(layerY, height, clip.gridOrigin.y, clip.zoom)) {
            return;
        }
        DrawTexturePro(pages.page(place->page), place->source, Rectangle{layerX, layerY, width, height},
                       Vector2{0.0f, 0.0f}, 0.0f, tint);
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
        if (tile.layerCount == 0) continue;
        const float x = static_cast<float>(tile.column * tileWidth);
        const float y = static_cast<float>(tile.row * tileHeight);
        // Every layer of a tile starts at its corner: only the far edges differ from layer to layer.
        int width = 0;
        int height = 0;
        for (std::uint32_t layer = 0; layer < tile.layerCount; ++layer) {
            const std::uint32_t id = pictureIds[tile.firstLayer + layer];
            if (id == 0 || pictures == nullptr) continue;
            const LayerImage& image = pictures->image(id);
            width = std::max(width, image.width);
            height = std::max(height, image.height);
        }
        const float tileRight = x + static_cast<float>(width);
        const float tileBottom = y + static_cast<float>(height);
        left = any ? std::min(left, x) : x;
        top = any ? std::min(top, y) : y;
        right = any ? std::max(right, tileRight) : tileRight;
        bottom = any ? std::max(bottom, tileBottom) : tileBottom;
        any = true;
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
            for (std::uint32_t layer = record.firstLayer; layer < record.firstLayer + record.layerCount; ++layer) {
                const std::uint32_t id = pictureIds[layer];
                tile.images.push_back(id != 0 && pictures != nullptr ? pictures->image(id) : LayerImage{});
            }
            rows[row].push_back(std::move(tile));
        }
    }
    return rows;
}

void Map::setTiles(const std::vector<std::vector<Tile>>& rows) {
    auto room = std::make_shared<const RoomTemplate>(templateOfRows(rows));
    pictureIds.assign(room->layers.size(), 0);
    std::size_t place = 0;
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            const std::uint32_t first = room->tiles[place++].firstLayer;
            for (std::size_t layer = 0; layer < tile.images.size(); ++layer) {
                const std::uint32_t id = tile.images[layer].id;
                // Only ids of this room's pictures are kept: any other shows nothing.
                const bool known = pictures != nullptr && id >= 1 && id <= pictures->size();
                pictureIds[first + layer] = known ? id : 0;
            }
        }
    }
    keptRows = room->keptRows();
    roomTemplate = std::move(room);
    measureDrawnExtent();
}

void Map::clearTiles() {
    roomTemplate.reset();
    keptRows = 0;
    pictureIds.clear();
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
