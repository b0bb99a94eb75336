// Furnishing a planned dungeon as data: every distinct room file read and built into its template
// once, every distinct sheet decoded once, each room's layers given the cell that their place
// draws, and the pictures (a rectangle of a decoded sheet) that the layers share. Each phase is one
// parallelFor over indexed work, and the budgets are applied in request order after it, so that the
// outcome (the console lines, the pictures, their ids and order) never depends on the threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dataPaths.h"
#include "core/random.h"
#include "core/workCrew.h"
#include "dungeon/dungeonPlan.h"
#include "tilemap/buildBudget.h"
#include "tilemap/layerPictures.h"
#include "tilemap/mapFile.h"
#include "tilemap/roomTemplate.h"
#include "tilemap/sheetStore.h"

// What one furnishing may read, decode and build in all.
struct FurnishBudgets {
    std::size_t roomBytes = mapFile::kMaxRoomBytesPerGeneration;
    std::uint64_t decodedPixels = kMaxDecodedSheetPixels;
    BuildLimits build;
};

// One line of a load's console output: its colour (a ColorTerm escape) and its text as the data
// gives it (the writer escapes it).
struct ConsoleLine {
    const char* colour = "";
    std::string text;
    bool operator==(const ConsoleLine& other) const;
};

// What the tiles of a room cover as drawn, relative to its corner, in pixels.
struct DrawnExtent {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// One room furnished from its file: the template its tiles come from (its header the fields read)
// and the picture of every layer of the rows it shows.
struct FurnishedRoom {
    std::string path;
    // Null where the file could not be read or parsed.
    std::shared_ptr<const RoomTemplate> roomTemplate;
    // Rows of the template shown: fewer than it keeps where a budget stopped the room.
    std::size_t keptRows = 0;
    // One picture id (of the furnishing's LayerPictures) per layer of the shown rows, in drawing order.
    std::vector<std::uint32_t> pictureIds;
    DrawnExtent extent;
    bool loaded = false;           // read to its end with every tile built
    bool stoppedByBudget = false;  // a build budget was used up in this room

    std::size_t tileCount() const { return roomTemplate == nullptr ? 0 : roomTemplate->rowStarts[keptRows]; }
    // The header read (see RoomTemplate): none for a file that could not be read.
    const RoomTemplate& header() const;
};

struct FurnishedDungeon {
    // Lines written before the first room's (the missing image refused, say).
    std::vector<ConsoleLine> console;
    // By request, each shared so that a view of it may outlive the dungeon's other rooms.
    std::vector<std::shared_ptr<const FurnishedRoom>> rooms;
    // By request, each load's lines in order: the start, any sheet refused or layer failed, then
    // its outcome. Kept apart from the rooms, which outlive them.
    std::vector<std::vector<ConsoleLine>> roomConsole;
    // Files read: each distinct room file once, each distinct sheet (the missing image included) at
    // most once.
    std::size_t roomFilesRead = 0;
    std::size_t sheetsRead = 0;
};

// One room to furnish: its file, and where it sits, which fixes its layers' cells.
struct RoomRequest {
    std::string file;
    RoomOrigin origin;
};

// The phases of furnishing, for a seam of tests that raise from a probe to fail one.
enum class FurnishStep { Reading, Building, Decoding, Placing };
using FurnishProbe = std::function<void(FurnishStep)>;

// The message of the picture whose sheet cannot be shown, before its reason.
inline constexpr const char* kImageFailureLine =
    "[LOAD MAP][initTile()][LOAD IMAGE] IMPOSSIBLE TO LOAD IMAGE, APPLY MISSING IMAGE : ";

// Furnishes the rooms in request order on the crew's threads and the calling one, their pictures
// added to `pictures` (the missing image first where it lacks it; pictures already there are
// shown again by key). An exception that no room's outcome accounts for (memory, a probe) leaves
// this call, with no thread left in it.
FurnishedDungeon furnish(const std::vector<RoomRequest>& rooms, LayerPictures& pictures, WorkCrew& crew,
                         const FurnishBudgets& budgets = {},
                         const std::string& missingTexturePath = kMissingTexturePath, const FurnishProbe& probe = {});
// Puts the missing image first in `pictures` where they lack it; the lines say why it could not be
// read, where a loader reports that.
std::vector<ConsoleLine> addMissingPicture(LayerPictures& pictures, const std::string& missingTexturePath);
// What the room's shown tiles cover as drawn, a layer used whole or a tile beyond the declared size
// included.
DrawnExtent drawnExtent(const FurnishedRoom& room, const LayerPictures& pictures);
// The requests of a plan's rooms, in load order.
std::vector<RoomRequest> roomRequests(const DungeonPlan& plan);
