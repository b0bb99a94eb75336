/*
 * Loads a room, holds it as a shared constant furnished room, and draws its layers from the atlas
 * pages with a fading tint. Loading and unloading drop the tiles; show() and setTiles() put in a
 * furnished room and set the drawn extent with it, so that bounds and tiles stay in step. Drawing
 * steps the opacity, then walks the layers and skips those that the pages lack or the clip cannot
 * show. The tiles can also be copied out as rows and put back changed.
 */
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

void writeLine(const char* colour, const std::string& text) {
#ifdef __EMSCRIPTEN__
    // A browser's console is no terminal, though emscripten's isatty says it is: escapes would
    // show there as text.
    static_cast<void>(colour);
    std::cout << printable(text) << std::endl;
#else
    // The colour codes stay outside printable(), which escapes the text only.
    std::cout << colour << printable(text) << ColorTerm::Reset << std::endl;
#endif
}

}  // namespace

void writeConsole(const std::vector<ConsoleLine>& lines) {
    for (const ConsoleLine& line : lines) writeLine(line.colour, line.text);
}

// --- Construction ---

Map::Map(LayerPictures& shared) : pictures(&shared) { writeConsole(addMissingPicture(shared, missingTexturePath)); }

// --- Loading ---

void Map::loadMap(const std::string& path) { loadMap(path, RoomOrigin{randomSeed(), 0, 0}); }

// A room alone is a dungeon of one room: furnished on this thread.
void Map::loadMap(const std::string& path, RoomOrigin origin, const FurnishBudgets& budgets) {
    // The path is set and the old tiles dropped before anything can throw, so a failed load leaves
    // a room that draws nothing.
    mapPath = path;
    clearTiles();
    try {
        if (pictures == nullptr) throw std::logic_error("this map has no layer pictures to load into");
        WorkCrew alone(0);
        const FurnishedDungeon dungeon =
            furnish({RoomRequest{path, origin}}, *pictures, alone, budgets, missingTexturePath);
        writeConsole(dungeon.console);
        writeConsole(dungeon.roomConsole.front());
        show(dungeon.rooms.front());
    } catch (const std::exception& error) {
        writeConsole({{ColorTerm::Blue, "[LOAD MAP] loading new map : " + path},
                      {ColorTerm::Red, std::string("[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ") + error.what()}});
    }
}

// Takes over header, extent and tiles together. The furnished room is shared and constant, so
// other holders may keep using it.
void Map::show(std::shared_ptr<const FurnishedRoom> room) {
    mapPath = room->path;
    // The header fields read before a failure are set; the others keep their values.
    const RoomTemplate& read = room->header();
    int* const header[] = {&width, &height, &tileWidth, &tileHeight};
    const int values[] = {read.width, read.height, read.tileWidth, read.tileHeight};
    // The fields are filled in the order they were read: with headerFields at 2, width and height
    // are set and both tile sizes keep their values.
    for (int field = 0; field < std::min(read.headerFields, 4); ++field) *header[field] = values[field];
    if (read.headerFields == RoomTemplate::kHeaderFields) defaultTexture = read.defaultTexture;
    const DrawnExtent extent = room->extent;
    drawnExtent = Rectangle{extent.x, extent.y, extent.width, extent.height};
    // The move comes last, because the lines above still read through the pointer.
    furnished = std::move(room);
}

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
        // At zoom 0.02 a layer 32 units wide covers 0.64 pixel. Starting at 32 from the grid's
        // origin it spans 0.64 to 1.28, between the centres 0.5 and 1.5, and is skipped.
        if (!holdsPixelCentre(layerX, width, clip.gridOrigin.x, clip.zoom) ||
            !holdsPixelCentre(layerY, height, clip.gridOrigin.y, clip.zoom)) {
            return;
        }
        // The target has the size of the source, so one texel covers one world unit.
        DrawTexturePro(pages.page(place->page), place->source, Rectangle{layerX, layerY, width, height},
                       Vector2{0.0f, 0.0f}, 0.0f, tint);
    });
}

// --- Tiles as rows ---

const std::vector<std::uint32_t>& Map::layerPictures() const {
    // Static, so that the reference returned for a map without a room stays valid.
    static const std::vector<std::uint32_t> kNone;
    return furnished != nullptr ? furnished->pictureIds : kNone;
}

std::vector<std::vector<Tile>> Map::tiles() const {
    std::vector<std::vector<Tile>> rows(rowCount());
    if (rows.empty()) return rows;
    const RoomTemplate* roomTemplate = furnished->roomTemplate.get();
    const std::vector<std::uint32_t>& pictureIds = furnished->pictureIds;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // A row's tiles run from its own start up to the next row's, so rowStarts needs one entry
        // more than there are rows.
        for (std::uint32_t place = roomTemplate->rowStarts[row]; place < roomTemplate->rowStarts[row + 1]; ++place) {
            Tile tile = roomTemplate->tileAt(place);
            const RoomTemplate::TemplateTile& record = roomTemplate->tiles[place];
            for (std::uint32_t layer = record.firstLayer; layer < record.firstLayer + record.layerCount; ++layer) {
                const std::uint32_t id = pictureIds[layer];
                // A layer without a picture still gets an empty image, which keeps each image's
                // index equal to its layer's.
                tile.images.push_back(id != 0 && pictures != nullptr ? pictures->image(id) : LayerImage{});
            }
            rows[row].push_back(std::move(tile));
        }
    }
    return rows;
}

// Builds a new furnished room from a copy of the present one instead of changing it, since others
// may share it. What the copy holds besides ids, row count and template is carried over.
void Map::setTiles(const std::vector<std::vector<Tile>>& rows) {
    RoomTemplate fromRows = templateOfRows(rows);
    // The tiles are placed by this map's tile size.
    fromRows.tileWidth = tileWidth;
    fromRows.tileHeight = tileHeight;
    auto room = std::make_shared<const RoomTemplate>(std::move(fromRows));
    auto made = std::make_shared<FurnishedRoom>(furnished != nullptr ? *furnished : FurnishedRoom{});
    std::vector<std::uint32_t>& pictureIds = made->pictureIds;
    pictureIds.assign(room->layers.size(), 0);
    std::size_t place = 0;
    for (const std::vector<Tile>& row : rows) {
        for (const Tile& tile : row) {
            // The counter walks the template's tiles in step with the rows, so both must list them
            // in the same order. With firstLayer 5, the tile's third image sets entry 7.
            const std::uint32_t first = room->tiles[place++].firstLayer;
            for (std::size_t layer = 0; layer < tile.images.size(); ++layer) {
                const std::uint32_t id = tile.images[layer].id;
                // Only ids of this room's pictures are kept: any other shows nothing.
                const bool known = pictures != nullptr && id >= 1 && id <= pictures->size();
                pictureIds[first + layer] = known ? id : 0;
            }
        }
    }
    // Has to be read before the next line moves the template pointer away.
    made->keptRows = room->keptRows();
    made->roomTemplate = std::move(room);
    static const LayerPictures kNoPictures;
    const DrawnExtent extent = ::drawnExtent(*made, pictures != nullptr ? *pictures : kNoPictures);
    drawnExtent = Rectangle{extent.x, extent.y, extent.width, extent.height};
    furnished = std::move(made);
}

// Gives up only this map's share of the room; other holders keep it alive.
void Map::clearTiles() {
    furnished.reset();
    drawnExtent = Rectangle{0.0f, 0.0f, 0.0f, 0.0f};
}

Rectangle Map::drawnBounds() const {
    return Rectangle{std::round(position.x) + drawnExtent.x, std::round(position.y) + drawnExtent.y, drawnExtent.width,
                     drawnExtent.height};
}

// The clamp to 0 to 255 matters beyond looks: forEachLayer() converts the opacity to an unsigned
// char, which cannot hold more.
void Map::changeAlpha(float change) {
    alpha = alpha + change;
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha > kOpaque) alpha = kOpaque;
}

float Map::getAlpha() const { return alpha; }

// The declared size in world units, such as 20 tiles of 16 giving 320. Tiles beyond it count only
// in drawnBounds().
int Map::getWidth() const { return width * tileWidth; }

int Map::getHeight() const { return height * tileHeight; }

// --- Lifetime ---

void Map::unloadMap() {
    writeLine(ColorTerm::Blue, "[UNLOAD MAP] Start unload map : " + mapPath);
    // Zeroed because show() leaves unread header fields as they were; a later partial header would
    // otherwise mix with this room's sizes.
    width = 0;
    height = 0;
    tileWidth = 0;
    tileHeight = 0;
    clearTiles();
    // The path is kept through the unload, so this line can still name the room.
    writeLine(ColorTerm::Green, "[UNLOAD MAP] succes to unload : " + mapPath);
}
