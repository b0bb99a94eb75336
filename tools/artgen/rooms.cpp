// Room files and dungeon configurations of Cairnholt, built from a few interior themes
// for every room kind and door mask.
#include "rooms.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "canvas.h"
#include "dungeon/doors.h"
#include "sheets.h"
#include "tilemap/roomWriter.h"

namespace {

using nlohmann::json;

// --- Room geometry ---

// Every room shares one size, so neighbouring rooms meet wall to wall and their openings line up.
constexpr int kRoomColumns = 20;
constexpr int kRoomRows = 15;
constexpr std::string_view kDataPrefix = "assets/mapData/";


// The openings sit in the middle of each side: two tiles wide in the top and bottom walls,
// three tiles high in the side walls.
constexpr int kDoorFirstColumn = 9;
constexpr int kDoorLastColumn = 10;
constexpr int kDoorFirstRow = 6;
constexpr int kDoorLastRow = 8;

std::string dataPath(std::string_view sheetPath) { return std::string(kDataPrefix) + std::string(sheetPath); }

enum class Ground { Solid, Floor, Door };

struct TileSpec {
    std::vector<std::string> sprites;
    int exit = -1;
    int rawLayer = -1;
    bool covered = false;  // under a large decoration: drawn by it, so it holds no sprite
};

struct RoomPlan {
    int exitMask = 0;
    std::string floorSheet;
    std::array<std::array<Ground, kRoomColumns>, kRoomRows> ground{};
    std::array<std::array<TileSpec, kRoomColumns>, kRoomRows> tiles{};
    // Cells kept clear of furniture: the walk from each door to the middle.
    std::array<std::array<bool, kRoomColumns>, kRoomRows> lane{};

    bool inside(int column, int row) const {
        return column >= 0 && row >= 0 && column < kRoomColumns && row < kRoomRows;
    }
    bool isFloor(int column, int row) const {
        return inside(column, row) && ground[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == Ground::Floor;
    }
    bool isSolid(int column, int row) const {
        return !inside(column, row) ||
               ground[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == Ground::Solid;
    }
    TileSpec& tile(int column, int row) {
        return tiles[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    void setGround(int column, int row, Ground kind) {
        ground[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = kind;
    }
    bool inLane(int column, int row) const {
        return lane[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    void addLayer(int column, int row, std::string_view sheetPath) { tile(column, row).sprites.push_back(dataPath(sheetPath)); }
    // A floor cell that may still take furniture: not a lane, not under a decoration, nothing on it yet.
    bool isFree(int column, int row) {
        return isFloor(column, row) && !inLane(column, row) && !tile(column, row).covered &&
               tile(column, row).sprites.size() <= 2;
    }
};

// --- Shapes ---

void carveHall(RoomPlan& plan) {
    for (int row = 1; row < kRoomRows - 1; ++row)
        for (int column = 1; column < kRoomColumns - 1; ++column) plan.setGround(column, row, Ground::Floor);
}

void carveRectangle(RoomPlan& plan, int left, int top, int right, int bottom) {
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) plan.setGround(column, row, Ground::Floor);
}

// A small chamber in the middle with a passage out to each door; the rest is solid rock.
void carvePassages(RoomPlan& plan) {
    constexpr int kHubLeft = 7, kHubTop = 4, kHubRight = 12, kHubBottom = 10;
    carveRectangle(plan, kHubLeft, kHubTop, kHubRight, kHubBottom);
    if (hasDoor(plan.exitMask, Side::Up)) carveRectangle(plan, kDoorFirstColumn - 1, 1, kDoorLastColumn + 1, kHubTop);
    if (hasDoor(plan.exitMask, Side::Down))
        carveRectangle(plan, kDoorFirstColumn - 1, kHubBottom, kDoorLastColumn + 1, kRoomRows - 2);
    if (hasDoor(plan.exitMask, Side::Left)) carveRectangle(plan, 1, kDoorFirstRow - 1, kHubLeft, kDoorLastRow + 1);
    if (hasDoor(plan.exitMask, Side::Right))
        carveRectangle(plan, kHubRight, kDoorFirstRow - 1, kRoomColumns - 2, kDoorLastRow + 1);
}

void markLanes(RoomPlan& plan) {
    auto markRectangle = [&plan](int left, int top, int right, int bottom) {
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                plan.lane[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = true;
    };
    constexpr int kMiddleRow = 7;
    if (hasDoor(plan.exitMask, Side::Up)) markRectangle(kDoorFirstColumn, 0, kDoorLastColumn, kMiddleRow);
    if (hasDoor(plan.exitMask, Side::Down)) markRectangle(kDoorFirstColumn, kMiddleRow, kDoorLastColumn, kRoomRows - 1);
    if (hasDoor(plan.exitMask, Side::Left)) markRectangle(0, kDoorFirstRow, kDoorLastColumn, kDoorLastRow);
    if (hasDoor(plan.exitMask, Side::Right)) markRectangle(kDoorFirstColumn, kDoorFirstRow, kRoomColumns - 1, kDoorLastRow);
}

// Door cells along one side, in increasing order.
std::vector<std::array<int, 2>> doorCells(Side side) {
    std::vector<std::array<int, 2>> cells;
    if (side == Side::Up || side == Side::Down)
        for (int column = kDoorFirstColumn; column <= kDoorLastColumn; ++column)
            cells.push_back({column, side == Side::Up ? 0 : kRoomRows - 1});
    else
        for (int row = kDoorFirstRow; row <= kDoorLastRow; ++row)
            cells.push_back({side == Side::Left ? 0 : kRoomColumns - 1, row});
    return cells;
}

void cutDoors(RoomPlan& plan) {
    for (const Side side : kSides) {
        if (!hasDoor(plan.exitMask, side)) continue;
        for (const auto& cell : doorCells(side)) plan.setGround(cell[0], cell[1], Ground::Door);
    }
}

// --- Base layer ---

std::string_view doorSheet(Side side) {
    switch (side) {
        case Side::Up: return sheet::kDoorTop;
        case Side::Right: return sheet::kDoorRight;
        case Side::Down: return sheet::kDoorBottom;
        default: return sheet::kDoorLeft;
    }
}

// Picks the wall tile of a solid cell from where the floor lies around it; the face of the
// top wall wins because it is what a viewer sees.
std::string_view wallSheet(const RoomPlan& plan, int column, int row) {
    if (plan.isFloor(column, row + 1)) return sheet::kWallTop;
    if (plan.isFloor(column, row - 1)) return sheet::kWallBottom;
    if (plan.isFloor(column + 1, row)) return sheet::kWallLeft;
    if (plan.isFloor(column - 1, row)) return sheet::kWallRight;
    if (plan.isFloor(column + 1, row + 1)) return sheet::kCornerTopLeft;
    if (plan.isFloor(column - 1, row + 1)) return sheet::kCornerTopRight;
    if (plan.isFloor(column + 1, row - 1)) return sheet::kCornerBottomLeft;
    if (plan.isFloor(column - 1, row - 1)) return sheet::kCornerBottomRight;
    return sheet::kRock;
}

void layBase(RoomPlan& plan) {
    for (int row = 0; row < kRoomRows; ++row)
        for (int column = 0; column < kRoomColumns; ++column) {
            if (plan.isFloor(column, row)) plan.tile(column, row).sprites.push_back(plan.floorSheet);
            else if (plan.isSolid(column, row)) plan.addLayer(column, row, wallSheet(plan, column, row));
        }
    for (const Side side : kSides) {
        if (!hasDoor(plan.exitMask, side)) continue;
        for (const auto& cell : doorCells(side)) {
            plan.addLayer(cell[0], cell[1], doorSheet(side));
            plan.tile(cell[0], cell[1]).exit = sideNumber(side);
        }
    }
}

// Stone posts frame each opening, on the wall tiles at both of its ends.
void addDoorPosts(RoomPlan& plan) {
    for (const Side side : kSides) {
        if (!hasDoor(plan.exitMask, side)) continue;
        const auto cells = doorCells(side);
        const auto& first = cells.front();
        const auto& last = cells.back();
        if (side == Side::Up || side == Side::Down) {
            plan.addLayer(first[0] - 1, first[1], sheet::kPostRightEdge);
            plan.addLayer(last[0] + 1, last[1], sheet::kPostLeftEdge);
        } else {
            plan.addLayer(first[0], first[1] - 1, sheet::kPostBottomEdge);
            plan.addLayer(last[0], last[1] + 1, sheet::kPostTopEdge);
        }
    }
}

void addWallShadows(RoomPlan& plan) {
    for (int row = 1; row < kRoomRows; ++row)
        for (int column = 0; column < kRoomColumns; ++column)
            if (plan.isFloor(column, row) && plan.isSolid(column, row - 1)) plan.addLayer(column, row, sheet::kWallShadow);
}

// --- Furniture ---

bool isWallFace(RoomPlan& plan, int column, int row) {
    return plan.isSolid(column, row) && plan.isFloor(column, row + 1) && plan.tile(column, row).sprites.size() == 1;
}

void addTorch(RoomPlan& plan, int column, int row) {
    if (!isWallFace(plan, column, row)) return;
    plan.addLayer(column, row, sheet::kTorch);
    plan.addLayer(column, row + 1, sheet::kTorchGlow);
}

void addWallHanging(RoomPlan& plan, int column, int row, std::string_view sheetPath) {
    if (isWallFace(plan, column, row)) plan.addLayer(column, row, sheetPath);
}

// Torches on the faces of the walls that look down on the room, spaced out.
void addTorchesAlongFaces(RoomPlan& plan, int spacing) {
    for (int row = 0; row < kRoomRows - 1; ++row) {
        int sinceLast = spacing / 2;
        for (int column = 0; column < kRoomColumns; ++column) {
            ++sinceLast;
            if (sinceLast >= spacing && isWallFace(plan, column, row) && isWallFace(plan, column - 1, row) &&
                isWallFace(plan, column + 1, row)) {
                addTorch(plan, column, row);
                sinceLast = 0;
            }
        }
    }
}

void addProp(RoomPlan& plan, int column, int row, std::string_view sheetPath) {
    if (plan.isFree(column, row)) plan.addLayer(column, row, sheetPath);
}

// Lays a decoration whole from its top-left tile; the tiles it covers hold no sprite.
void placeDecoration(RoomPlan& plan, const sheet::Decoration& decoration, int left, int top) {
    for (int row = top; row < top + decoration.rows; ++row)
        for (int column = left; column < left + decoration.columns; ++column) {
            TileSpec& covered = plan.tile(column, row);
            covered.sprites.clear();
            covered.covered = true;
        }
    TileSpec& anchor = plan.tile(left, top);
    anchor.sprites = {dataPath(decoration.path)};
    anchor.rawLayer = 0;
}

// Decorations of the size of the middle (four columns, three rows) sit exactly in the centre.
void placeCentrePiece(RoomPlan& plan, const sheet::Decoration& decoration) {
    placeDecoration(plan, decoration, (kRoomColumns - decoration.columns) / 2, (kRoomRows - decoration.rows) / 2);
}

// Stairs go in one of the four quarters, away from the walks between doors.
void placeStairs(RoomPlan& plan, Dice& dice, const sheet::Decoration& stairs) {
    constexpr std::array<std::array<int, 2>, 4> kCorners{{{4, 2}, {14, 2}, {4, 10}, {14, 10}}};
    const auto& corner = kCorners[static_cast<std::size_t>(dice.below(4))];
    placeDecoration(plan, stairs, corner[0], corner[1]);
    addProp(plan, corner[0] - 1, corner[1] + 2, sheet::kCandles);
    addProp(plan, corner[0] + stairs.columns, corner[1] + 2, sheet::kCandles);
}

void placeCobwebs(RoomPlan& plan, Dice& dice, int percent) {
    if (dice.chance(percent)) addProp(plan, 1, 1, sheet::kCobwebTopLeft);
    if (dice.chance(percent)) addProp(plan, kRoomColumns - 2, 1, sheet::kCobwebTopRight);
}

// Sprinkles an overlay over the floor; flat ones (cracks, moss, puddles) may lie in the lanes.
void scatter(RoomPlan& plan, Dice& dice, std::string_view sheetPath, int percent, bool flat) {
    for (int row = 1; row < kRoomRows - 1; ++row)
        for (int column = 1; column < kRoomColumns - 1; ++column) {
            const bool allowed = flat ? plan.isFloor(column, row) && !plan.tile(column, row).covered &&
                                            plan.tile(column, row).sprites.size() <= 2
                                      : plan.isFree(column, row);
            if (dice.chance(percent) && allowed) plan.addLayer(column, row, sheetPath);
        }
}

// --- Themes ---

struct Theme {
    std::string_view name;  // file name stem
    std::string_view floor;
    bool passages;  // narrow passages instead of a full hall
    std::function<void(RoomPlan&, Dice&)> furnish;
};

// Fire bowls at the corners of the middle, just off the walks between doors.
void addBraziers(RoomPlan& plan) {
    for (int column : {7, 12})
        for (int row : {5, 9}) addProp(plan, column, row, sheet::kBrazier);
}

void furnishHall(RoomPlan& plan, Dice& dice) {
    for (int column : {4, 15})
        for (int row : {4, 10}) addProp(plan, column, row, sheet::kPillar);
    if (dice.chance(50)) addBraziers(plan);
    addTorch(plan, 4, 0);
    addTorch(plan, 15, 0);
    placeCobwebs(plan, dice, 50);
    if (dice.chance(40)) addProp(plan, 1, kRoomRows - 2, sheet::kBarrels);
    if (dice.chance(40)) addProp(plan, kRoomColumns - 2, kRoomRows - 2, sheet::kBarrels);
    scatter(plan, dice, sheet::kCracks, 6, true);
    scatter(plan, dice, sheet::kMoss, 2, true);
    scatter(plan, dice, sheet::kRubble, 2, false);
    scatter(plan, dice, sheet::kBones, 1, false);
}

void furnishPassages(RoomPlan& plan, Dice& dice) {
    addTorchesAlongFaces(plan, 6);
    scatter(plan, dice, sheet::kCracks, 5, true);
    scatter(plan, dice, sheet::kMoss, 3, true);
    scatter(plan, dice, sheet::kRubble, 4, false);
    scatter(plan, dice, sheet::kPuddles, 2, true);
}

void furnishCrypt(RoomPlan& plan, Dice& dice) {
    for (int column : {3, 7, 12, 16})
        for (int row : {3, 11}) addProp(plan, column, row, sheet::kPillar);
    for (int column : {5, 14}) addProp(plan, column, 1, sheet::kCandles);
    placeCobwebs(plan, dice, 100);
    scatter(plan, dice, sheet::kBones, 6, false);
    scatter(plan, dice, sheet::kCracks, 7, true);
    scatter(plan, dice, sheet::kRubble, 3, false);
}

void furnishLibrary(RoomPlan& plan, Dice& dice) {
    for (int column = 2; column < kRoomColumns - 2; ++column)
        if (column < 8 || column > 11) addProp(plan, column, 1, sheet::kBookshelf);
    addTorch(plan, 1, 0);
    addTorch(plan, kRoomColumns - 2, 0);
    placeCentrePiece(plan, sheet::kRug);
    for (int column : {7, 12}) addProp(plan, column, 5, sheet::kCandles);
    if (dice.chance(50)) addProp(plan, 2, kRoomRows - 2, sheet::kBarrels);
    scatter(plan, dice, sheet::kCracks, 2, true);
}

void furnishFlooded(RoomPlan& plan, Dice& dice) {
    // A dry ledge runs along the walls around the water.
    for (int row = 2; row < kRoomRows - 2; ++row)
        for (int column = 2; column < kRoomColumns - 2; ++column)
            plan.tile(column, row).sprites.front() = dataPath(sheet::kFloodedFlagstone);
    addTorch(plan, 5, 0);
    addTorch(plan, 14, 0);
    for (int row = 1; row < kRoomRows - 1; ++row)
        for (int column = 1; column < kRoomColumns - 1; ++column) {
            const bool ledge = row == 1 || column == 1 || row == kRoomRows - 2 || column == kRoomColumns - 2;
            if (ledge && dice.chance(18)) plan.addLayer(column, row, sheet::kMoss);
            if (ledge && dice.chance(10)) plan.addLayer(column, row, sheet::kPuddles);
        }
    scatter(plan, dice, sheet::kRubble, 2, false);
}

void furnishShrine(RoomPlan& plan, Dice& dice) {
    placeCentrePiece(plan, sheet::kSeal);
    for (int column : {7, 12})
        for (int row : {5, 9}) addProp(plan, column, row, sheet::kCandles);
    addWallHanging(plan, 6, 0, sheet::kBanner);
    addWallHanging(plan, 13, 0, sheet::kBanner);
    addTorch(plan, 3, 0);
    addTorch(plan, 16, 0);
    scatter(plan, dice, sheet::kCracks, 3, true);
}

void furnishEntrance(RoomPlan& plan, Dice& dice) {
    placeStairs(plan, dice, sheet::kStairsUp);
    addBraziers(plan);
    addWallHanging(plan, 6, 0, sheet::kBanner);
    addWallHanging(plan, 13, 0, sheet::kBanner);
    addTorch(plan, 3, 0);
    addTorch(plan, 16, 0);
    scatter(plan, dice, sheet::kCracks, 4, true);
    scatter(plan, dice, sheet::kRubble, 1, false);
}

void furnishRuinedEntrance(RoomPlan& plan, Dice& dice) {
    placeStairs(plan, dice, sheet::kStairsUp);
    addTorch(plan, 9 + 7 * dice.below(2) - 4, 0);
    placeCobwebs(plan, dice, 70);
    scatter(plan, dice, sheet::kCracks, 8, true);
    scatter(plan, dice, sheet::kMoss, 6, true);
    scatter(plan, dice, sheet::kRubble, 6, false);
}

void furnishDescent(RoomPlan& plan, Dice& dice) {
    placeStairs(plan, dice, sheet::kStairsDown);
    addBraziers(plan);
    addTorch(plan, 4, 0);
    addTorch(plan, 15, 0);
    placeCobwebs(plan, dice, 50);
    scatter(plan, dice, sheet::kCracks, 6, true);
    scatter(plan, dice, sheet::kBones, 2, false);
    scatter(plan, dice, sheet::kRubble, 2, false);
}

void furnishVault(RoomPlan& plan, Dice& dice) {
    placeCentrePiece(plan, sheet::kMosaic);
    for (int column : {3, 16}) addProp(plan, column, 2, sheet::kChest);
    for (int column : {3, 16}) addProp(plan, column, kRoomRows - 3, sheet::kChest);
    addWallHanging(plan, 6, 0, sheet::kBanner);
    addWallHanging(plan, 13, 0, sheet::kBanner);
    addTorch(plan, 3, 0);
    addTorch(plan, 16, 0);
    scatter(plan, dice, sheet::kGold, 3, false);
}

void furnishHoleCross(RoomPlan& plan, Dice& dice) {
    placeDecoration(plan, sheet::kPit, kDoorFirstColumn, kDoorFirstRow);
    furnishPassages(plan, dice);
}

void furnishError(RoomPlan& plan, Dice& /*dice*/) {
    placeDecoration(plan, sheet::kErrorSign, (kRoomColumns - sheet::kErrorSign.columns) / 2,
                    (kRoomRows - sheet::kErrorSign.rows) / 2);
}

const Theme kHall{"Hall", sheet::kFlagstone, false, furnishHall};
const Theme kPassages{"Passages", sheet::kCobbles, true, furnishPassages};
const Theme kCrypt{"Crypt", sheet::kFlagstone, false, furnishCrypt};
const Theme kLibrary{"Library", sheet::kWoodPlanks, false, furnishLibrary};
const Theme kFlooded{"Flooded", sheet::kMossyFlagstone, false, furnishFlooded};
const Theme kShrine{"Shrine", sheet::kFlagstone, false, furnishShrine};
const Theme kEntrance{"Entrance", sheet::kFlagstone, false, furnishEntrance};
const Theme kRuinedEntrance{"RuinedEntrance", sheet::kMossyFlagstone, false, furnishRuinedEntrance};
const Theme kDescent{"Descent", sheet::kFlagstone, false, furnishDescent};
const Theme kVault{"Vault", sheet::kFlagstone, false, furnishVault};
const Theme kHoleCross{"HoleCross", sheet::kCobbles, true, furnishHoleCross};
const Theme kError{"Error", sheet::kWarning, false, furnishError};

// --- Room building and writing ---

RoomPlan buildRoom(const Theme& theme, int exitMask, Dice& dice) {
    RoomPlan plan;
    plan.exitMask = exitMask;
    plan.floorSheet = dataPath(theme.floor);
    if (theme.passages) carvePassages(plan);
    else carveHall(plan);
    cutDoors(plan);
    markLanes(plan);
    layBase(plan);
    addDoorPosts(plan);
    addWallShadows(plan);
    theme.furnish(plan, dice);
    return plan;
}

// Every tile of every row is written, in column order: the loader would otherwise fill gaps
// with default tiles that copy the next entry's properties (its exit among them), and build the
// tiles in another order, which changes its random cell choices.
std::string roomFile(const RoomPlan& plan) {
    RoomDraft room{kRoomColumns, kRoomRows, sheet::kCell, sheet::kCell, plan.floorSheet, {}};
    for (const auto& row : plan.tiles) {
        std::vector<WrittenTile>& written = room.rows.emplace_back();
        for (const TileSpec& tile : row) written.push_back(WrittenTile{tile.sprites, tile.exit, tile.rawLayer});
    }
    return roomText(roomDocument(room, GapTiles::WriteAll));
}

class RoomWriter {
public:
    explicit RoomWriter(std::string root) : outputRoot(std::move(root)) {}

    // Builds and writes one room; `relativePath` is below the data root.
    void write(const Theme& theme, int exitMask, const std::string& relativePath) {
        Dice dice(relativePath);
        allWritten = writeText(outputRoot + "/" + relativePath, roomFile(buildRoom(theme, exitMask, dice))) && allWritten;
    }
    bool writeJson(const std::string& relativePath, const json& document) {
        allWritten = writeText(outputRoot + "/" + relativePath, document.dump(2) + "\n") && allWritten;
        return allWritten;
    }
    bool succeeded() const { return allWritten; }

private:
    std::string outputRoot;
    bool allWritten = true;
};

// --- The main program's dungeon ---

struct WeightedTheme {
    const Theme* theme;
    int rarety;
};

struct RoomKind {
    std::string_view key;     // list name in the configuration
    std::string_view folder;  // sub-folder of the dungeon's rooms
    int firstMask;
    int lastMask;
    std::vector<WeightedTheme> themes;
};

json exitsArray(int exitMask) {
    json exits = json::array();
    for (const Side side : kSides) exits.push_back(hasDoor(exitMask, side) ? 1 : 0);
    return exits;
}

void writeBasicDungeon(RoomWriter& writer) {
    constexpr std::string_view kDungeon = "maps/basicDungeon/";
    // A start cell lies on the grid's border, so it never has four doors.
    const std::vector<RoomKind> kinds = {
        {"startRooms", "start", 1, 14, {{&kEntrance, 3}, {&kRuinedEntrance, 1}}},
        {"middleRooms", "middle", 1, 15,
         {{&kHall, 5}, {&kPassages, 3}, {&kCrypt, 2}, {&kLibrary, 2}, {&kFlooded, 1}, {&kShrine, 1}}},
        {"endRooms", "end", 1, 15, {{&kDescent, 3}, {&kVault, 1}}},
    };
    json config{{"minSize", 3}, {"maxSize", 6}};
    for (const RoomKind& kind : kinds) {
        json entries = json::array();
        for (int exitMask = kind.firstMask; exitMask <= kind.lastMask; ++exitMask)
            for (const WeightedTheme& weighted : kind.themes) {
                const std::string relativePath = std::string(kDungeon) + std::string(kind.folder) + "/" +
                                                 std::string(weighted.theme->name) + "_" + doorLetters(exitMask) + ".json";
                writer.write(*weighted.theme, exitMask, relativePath);
                entries.push_back({{"path", std::string(kDataPrefix) + relativePath},
                                   {"exits", exitsArray(exitMask)},
                                   {"rarety", weighted.rarety}});
            }
        config[std::string(kind.key)] = entries;
    }
    writer.writeJson(std::string(kDungeon) + "config.json", config);
}

// --- The fixed program's catalogue ---

void writeBasicDongeon(RoomWriter& writer) {
    constexpr std::string_view kDongeon = "maps/basicDongeon/";
    constexpr int kAllDoors = 15;
    // The fixed program gives the start file to the start room whatever its doors, and HoleCross to
    // every dead end whichever side its one door is on: both get all four doors, so each real door
    // finds an opening.
    writer.write(kEntrance, kAllDoors, std::string(kDongeon) + "startRoom/StartLeft.json");
    writer.write(kHoleCross, kAllDoors, std::string(kDongeon) + "middleRoom/HoleCross.json");
    writer.write(kHall, kAllDoors, std::string(kDongeon) + "middleRoom/ClassicRoom.json");
    const std::vector<std::pair<std::string_view, int>> passages = {
        {"InterLUR", 11},        {"InterDLU", 13}, {"InterRDL", 14}, {"InterURD", 7},
        {"VerticalCorridor", 5}, {"HorizontalCorridor", 10},
        {"CornerDL", 12},        {"CornerDR", 6},  {"CornerUL", 9},  {"CornerUR", 3},
    };
    for (const auto& [name, exitMask] : passages)
        writer.write(kPassages, exitMask, std::string(kDongeon) + "middleRoom/" + std::string(name) + ".json");
    writer.writeJson(std::string(kDongeon) + "config.json", json{{"minSize", 3}, {"maxSize", 6}});
}

}  // namespace

bool writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

bool writeRooms(const std::string& outputRoot) {
    RoomWriter writer(outputRoot);
    writeBasicDungeon(writer);
    writeBasicDongeon(writer);
    writer.write(kError, 15, "maps/Error.json");
    return writer.succeeded();
}
