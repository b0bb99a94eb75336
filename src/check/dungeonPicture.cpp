#include "check/dungeonPicture.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "check/fileKind.h"
#include "check/sampler.h"
#include "core/sourceDocument.h"
#include "dungeon/dungeonPlan.h"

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
    // Each room draws its cells from the seed and its cell of the grid, as in the game.
    SheetStore sheets;
    std::vector<ComposedRoom> rooms;
    rooms.reserve(plan.rooms.size());
    std::uint64_t right = 0;
    std::uint64_t bottom = 0;
    for (const DungeonPlan::Room& planned : plan.rooms) {
        ComposedRoom& room = rooms.emplace_back(
            composeRoom(planned.file, sheets, RoomOrigin{plan.seed, planned.cell.x, planned.cell.y}));
        if (!room.refusal.empty()) {
            picture.failure = "the room " + planned.file + " is not drawn: " + room.refusal;
            return picture;
        }
        const std::uint64_t roomWidth =
            static_cast<std::uint64_t>(room.width) * static_cast<std::uint64_t>(room.tileWidth);
        const std::uint64_t roomHeight =
            static_cast<std::uint64_t>(room.height) * static_cast<std::uint64_t>(room.tileHeight);
        right = std::max(right, roomWidth * static_cast<std::uint64_t>(planned.cell.x + 1));
        bottom = std::max(bottom, roomHeight * static_cast<std::uint64_t>(planned.cell.y + 1));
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
    // Drawn as the game draws its rooms in every frame: by slot, row after row of the grid.
    std::vector<std::size_t> bySlot(plan.rooms.size());
    for (std::size_t i = 0; i < bySlot.size(); ++i) bySlot[i] = i;
    std::stable_sort(bySlot.begin(), bySlot.end(), [&plan](std::size_t a, std::size_t b) {
        const GridPosition& first = plan.rooms[a].cell;
        const GridPosition& second = plan.rooms[b].cell;
        return first.y != second.y ? first.y < second.y : first.x < second.x;
    });
    std::uint64_t blended = 0;
    for (const std::size_t index : bySlot) {
        const ComposedRoom& room = rooms[index];
        const GridPosition cell = plan.rooms[index].cell;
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
