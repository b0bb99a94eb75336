/*
 * Turns a configuration and a seed into one picture: the configuration is read and checked, the
 * dungeon planned, its rooms furnished, and their layers blended into a shared image. The rooms
 * are walked twice. The first walk measures the picture and can still refuse it, so no image is
 * allocated for a dungeon that is too large or that the budgets cut short; the second walk draws.
 * A refusal at any stage puts the reason in failure and leaves the image empty.
 */
#include "check/dungeonPicture.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "check/fileKind.h"
#include "check/sampler.h"
#include "core/sourceDocument.h"
#include "core/workCrew.h"
#include "dungeon/dungeonPlan.h"
#include "dungeon/furnish.h"
#include "tilemap/buildBudget.h"

DungeonPicture drawDungeonPicture(const std::string& configPath, DungeonSeed seed) {
    DungeonPicture picture;
    const SourceDocument source = readConfigurationDocument(configPath);
    if (const std::optional<std::string> problem = configurationProblem(source)) {
        picture.failure = *problem;
        return picture;
    }
    RoomSource roomSource = roomSourceFor(source.value);
    DungeonPlan plan(seed);
    // An exception thrown while planning becomes the failure text, so a dungeon that cannot be
    // laid out reaches the caller like any other refusal.
    try {
        planDungeon(source.value, roomSource, plan);
    } catch (const std::exception& error) {
        picture.failure = std::string("no dungeon is built: ") + error.what();
        return picture;
    }
    // The same store goes to furnish and later to the drawing of the rooms, so it has to outlive
    // both.
    LayerPictures pictures;
    WorkCrew crew(WorkCrew::besideCaller());
    const FurnishedDungeon dungeon = furnish(roomRequests(plan), pictures, crew);
    std::uint64_t right = 0;
    std::uint64_t bottom = 0;
    for (std::size_t index = 0; index < plan.rooms.size(); ++index) {
        // The plan and the furnished dungeon share one index: entry i of each is the same room.
        const DungeonPlan::Room& planned = plan.rooms[index];
        const FurnishedRoom& furnished = *dungeon.rooms[index];
        const RoomTemplate& room = furnished.header();
        if (room.headerFields < 4) continue;  // no size: the room draws nothing
        if (const std::optional<std::string> refusal = pictureSizeRefusal(furnished)) {
            picture.failure = "the room " + planned.file + " is not drawn: " + *refusal;
            return picture;
        }
        if (furnished.stoppedByBudget) {
            picture.failure = "the rooms of the dungeon of seed " + toString(seed) +
                              " build more tiles, layers or layer pictures than the game's budgets hold (" +
                              std::to_string(kMaxDungeonTiles) + " tiles, " + std::to_string(kMaxDungeonLayers) +
                              " layers, " + std::to_string(kMaxRoomLayers) + " layers a room, " +
                              std::to_string(kMaxDungeonTextures) + " layer pictures): the game would not show " +
                              planned.file + " whole";
            return picture;
        }
        // Both factors are widened before multiplying, so the product is not computed in int.
        const auto pixelWidth = static_cast<std::uint64_t>(room.width) * static_cast<std::uint64_t>(room.tileWidth);
        const auto pixelHeight = static_cast<std::uint64_t>(room.height) * static_cast<std::uint64_t>(room.tileHeight);
        // The far edge of a room is its size times its cell plus one: a room 480 pixels wide in
        // column 2 ends at 480 * 3 = 1440. The largest edge over the rooms gives the picture's
        // size.
        right = std::max(right, pixelWidth * static_cast<std::uint64_t>(planned.cell.x + 1));
        bottom = std::max(bottom, pixelHeight * static_cast<std::uint64_t>(planned.cell.y + 1));
    }
    if (right == 0 || bottom == 0) {
        picture.failure = "no room of the dungeon of seed " + toString(seed) + " has a size to draw";
        return picture;
    }
    // Each side is tested alone before the product. Once both are at most 2^26 the product is at
    // most 2^52, so it cannot wrap round, and the casts to int below lose nothing.
    if (right > kMaxDungeonPicturePixels || bottom > kMaxDungeonPicturePixels ||
        right * bottom > kMaxDungeonPicturePixels) {
        picture.failure = "the dungeon of seed " + toString(seed) + " would be a picture of " + std::to_string(right) +
                          " x " + std::to_string(bottom) + " pixels, past the budget of " +
                          std::to_string(kMaxDungeonPicturePixels) + " pixels";
        return picture;
    }
    picture.image = filled(static_cast<int>(right), static_cast<int>(bottom), kOpaqueBlack);
    // Drawn as the game draws its rooms in every frame: by slot, row after row of the grid.
    std::vector<std::size_t> bySlot(plan.rooms.size());
    for (std::size_t i = 0; i < bySlot.size(); ++i) bySlot[i] = i;
    // Sorts indices rather than rooms, because an index has to go on matching both lists. Cell (3,
    // 0) comes before (0, 1), as the row decides first.
    std::stable_sort(bySlot.begin(), bySlot.end(), [&plan](std::size_t a, std::size_t b) {
        const GridPosition& first = plan.rooms[a].cell;
        const GridPosition& second = plan.rooms[b].cell;
        return first.y != second.y ? first.y < second.y : first.x < second.x;
    });
    // One count runs through the drawing of all rooms, so the budget applies to the whole picture
    // and not to each room.
    std::uint64_t blended = 0;
    for (const std::size_t index : bySlot) {
        const GridPosition cell = plan.rooms[index].cell;
        const FurnishedRoom& furnished = *dungeon.rooms[index];
        const RoomTemplate& room = furnished.header();
        drawFurnishedRoom(furnished, pictures, picture.image, room.width * room.tileWidth * cell.x,
                          room.height * room.tileHeight * cell.y, blended, kMaxDungeonBlendedPixels);
    }
    if (blended > kMaxDungeonBlendedPixels) {
        // The image may be partly drawn by now; it is dropped so that a failure never comes with a
        // picture.
        picture.image = Pixels();
        picture.failure = "the rooms' layers cover " + std::to_string(blended) + " pixels in all, past the budget of " +
                          std::to_string(kMaxDungeonBlendedPixels) + " pixels blended for one picture";
    }
    return picture;
}
