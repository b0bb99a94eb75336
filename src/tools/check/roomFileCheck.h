// Checks of one room map file: whether the loader can read it, its pixel size and door sides for the
// configuration's checks, and the faults that show in the room itself.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/sheetProbe.h"
#include "core/finding.h"
#include "dungeon/doorSpans.h"
#include "dungeon/doors.h"

// A sprite sheet as the layers of one room use it.
struct SheetUse {
    std::string path;
    int layers = 0;
    int tileWidth = 0;  // the room's cell size, by which the sheet is cut
    int tileHeight = 0;
    SourcePlace firstPlace;  // where the room file first names it
};

struct RoomFileReport {
    std::optional<std::string> openProblem;  // "does not exist", "is a FIFO": named where it is used
    bool loaded = false;                     // Map::loadMap would read the whole file
    bool hasPixelSize = false;
    int pixelWidth = 0;  // width × tile width, the room's extent when it is placed
    int pixelHeight = 0;
    SourcePlace sizePlace;                // where "size" is written
    Exits doors{};                        // up, right, down, left: a tile of the loaded room has that "exit"
    std::array<DoorSpan, 4> doorSpans{};  // where doors[side]
    std::vector<SheetUse> sheets;         // in the order the room's layers first name them
    Findings findings;                    // about the file itself
};

// A probe that the checks of several rooms share on several threads: each sheet is still read
// once, whichever room asks first, and every room gets the same size for it.
class SharedSheetProbe {
public:
    explicit SharedSheetProbe(SheetProbe& sheets) : sheets(sheets) {}
    SheetSize probe(const std::string& path);

private:
    SheetProbe& sheets;
    std::mutex mutex;
};

// Sheets are only listed here and read for the extent of whole-sheet layers; the configuration
// reports their faults once for all its rooms.
RoomFileReport checkRoomFile(const std::string& path, SharedSheetProbe& sheets);
RoomFileReport checkRoomFile(const std::string& path, SheetProbe& sheets);
// The same of a room's text before it is written at `path`.
RoomFileReport checkRoomText(const std::string& path, std::string text, SheetProbe& sheets);

// Whether a document looks like a room file rather than a configuration.
bool looksLikeRoomFile(const nlohmann::json& document);
