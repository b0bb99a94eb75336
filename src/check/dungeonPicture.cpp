#include "check/dungeonPicture.h"

#include <algorithm>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/fileKind.h"
#include "check/sampler.h"
#include "core/sourceDocument.h"
#include "dungeon/dungeonPlan.h"
#include "tilemap/buildBudget.h"
#include "tilemap/mapFile.h"

namespace {

// What the budgets need of a room file: its pixel size, and the tiles and layers of the rows the
// game builds of it (those before a failing row), or why it is not drawn at all.
struct RoomMeasure {
    std::uint64_t pixelWidth = 0;
    std::uint64_t pixelHeight = 0;
    std::size_t tiles = 0;
    std::size_t layers = 0;
    std::string refusal;
};

RoomMeasure measureRoom(const std::string& path) {
    RoomMeasure measure;
    const SourceDocument source = readRoomDocument(path);
    if (!source.parsed()) return measure;
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;
    try {
        mapFile::readHeader(source.value, width, height, tileWidth, tileHeight, defaultTexture);
    } catch (const std::exception&) {
        return measure;  // no size: the room draws nothing
    }
    measure.pixelWidth = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(tileWidth);
    measure.pixelHeight = static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(tileHeight);
    if (measure.pixelWidth * measure.pixelHeight > kMaxPicturePixels) {
        measure.refusal = "it is " + std::to_string(measure.pixelWidth) + " × " + std::to_string(measure.pixelHeight) +
                          " pixels, past the picture budget of " + std::to_string(kMaxPicturePixels) + " pixels";
        return measure;
    }
    std::vector<std::vector<mapFile::TileFields>> rows;
    try {
        mapFile::readRowsOf(
            source.value, width,
            [width](const nlohmann::json& entry, bool isDefault, int column, int row) {
                return mapFile::readTileFields(entry, isDefault, column, row, width);
            },
            rows);
    } catch (const std::exception&) {
        // As in the game: the rows completed before the failure are built.
    }
    for (const std::vector<mapFile::TileFields>& row : rows) {
        measure.tiles += row.size();
        for (const mapFile::TileFields& tile : row) measure.layers += tile.layerCount;
    }
    return measure;
}

}  // namespace

DungeonPicture drawDungeonPicture(const std::string& configPath, DungeonSeed seed) {
    DungeonPicture picture;
    const SourceDocument source = readConfigurationDocument(configPath);
    if (const std::optional<std::string> problem = configurationProblem(source)) {
        picture.failure = *problem;
        return picture;
    }
    RoomSource roomSource = roomSourceFor(source.value);
    DungeonPlan plan(seed);
    try {
        planDungeon(source.value, roomSource, plan);
    } catch (const std::exception& error) {
        picture.failure = std::string("no dungeon is built: ") + error.what();
        return picture;
    }
    // Everything the budgets need is measured from each distinct file before any room is composed:
    // its pixel size, and the tiles and layers the game would build of it.
    std::unordered_map<std::string, RoomMeasure> measures;
    std::uint64_t right = 0;
    std::uint64_t bottom = 0;
    BuildBudget budget;
    for (const DungeonPlan::Room& planned : plan.rooms) {
        auto found = measures.find(planned.file);
        if (found == measures.end()) found = measures.emplace(planned.file, measureRoom(planned.file)).first;
        const RoomMeasure& room = found->second;
        if (!room.refusal.empty()) {
            picture.failure = "the room " + planned.file + " is not drawn: " + room.refusal;
            return picture;
        }
        // In load order, as the game charges them: a room the game would not build whole is refused.
        budget.startRoom();
        if (!budget.chargeAll(room.tiles, room.layers)) {
            picture.failure = "the rooms of the dungeon of seed " + toString(seed) +
                              " build more tiles or layers than the game's budgets hold (" +
                              std::to_string(kMaxDungeonTiles) + " tiles, " + std::to_string(kMaxDungeonLayers) +
                              " layers, " + std::to_string(kMaxRoomLayers) +
                              " layers a room): the game would not show " + planned.file + " whole";
            return picture;
        }
        right = std::max(right, room.pixelWidth * static_cast<std::uint64_t>(planned.cell.x + 1));
        bottom = std::max(bottom, room.pixelHeight * static_cast<std::uint64_t>(planned.cell.y + 1));
    }
    if (right == 0 || bottom == 0) {
        picture.failure = "no room of the dungeon of seed " + toString(seed) + " has a size to draw";
        return picture;
    }
    if (right > kMaxDungeonPicturePixels || bottom > kMaxDungeonPicturePixels ||
        right * bottom > kMaxDungeonPicturePixels) {
        picture.failure = "the dungeon of seed " + toString(seed) + " would be a picture of " + std::to_string(right) +
                          " x " + std::to_string(bottom) + " pixels, past the budget of " +
                          std::to_string(kMaxDungeonPicturePixels) + " pixels";
        return picture;
    }
    picture.image = OwnedImage(GenImageColor(static_cast<int>(right), static_cast<int>(bottom), BLACK));
    ImageFormat(&picture.image.image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    // Drawn as the game draws its rooms in every frame: by slot, row after row of the grid. Each
    // room draws its cells from the seed and its grid cell, as in the game, so it is composed just
    // before it is drawn and dropped after.
    std::vector<std::size_t> bySlot(plan.rooms.size());
    for (std::size_t i = 0; i < bySlot.size(); ++i) bySlot[i] = i;
    std::stable_sort(bySlot.begin(), bySlot.end(), [&plan](std::size_t a, std::size_t b) {
        const GridPosition& first = plan.rooms[a].cell;
        const GridPosition& second = plan.rooms[b].cell;
        return first.y != second.y ? first.y < second.y : first.x < second.x;
    });
    SheetStore sheets;
    std::uint64_t blended = 0;
    for (const std::size_t index : bySlot) {
        const DungeonPlan::Room& planned = plan.rooms[index];
        const GridPosition cell = planned.cell;
        const ComposedRoom room = composeRoom(planned.file, sheets, RoomOrigin{plan.seed, cell.x, cell.y});
        drawComposedRoom(room, picture.image.image, room.width * room.tileWidth * cell.x,
                         room.height * room.tileHeight * cell.y, blended, kMaxDungeonBlendedPixels);
    }
    if (blended > kMaxDungeonBlendedPixels) {
        picture.image = OwnedImage();
        picture.failure = "the rooms' layers cover " + std::to_string(blended) + " pixels in all, past the budget of " +
                          std::to_string(kMaxDungeonBlendedPixels) + " pixels blended for one picture";
    }
    return picture;
}
