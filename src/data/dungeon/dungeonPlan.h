// A dungeon as data, built from its inputs alone: the configuration, where room files come from
// and the dungeon's seed. The game, the fixed program, the checker's samples and pictures, the
// benchmarks and the tests all lay dungeons out through planDungeon, so one seed gives one dungeon
// everywhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/random.h"
#include "dungeon/grid.h"
#include "dungeon/layout.h"
#include "dungeon/matrixCase.h"
#include "dungeon/roomSource.h"

struct DungeonPlan {
    struct Room {
        GridPosition cell;
        RoomKind kind = RoomKind::None;
        int exitMask = 0;
        std::string file;  // the room file chosen for the cell
    };

    explicit DungeonPlan(DungeonSeed dungeonSeed) : seed(dungeonSeed), engines(dungeonSeed) {}

    DungeonSeed seed;
    // Every draw of the layout and of the room choices. The rooms' layers draw their cells from the
    // seed and where they sit (see CellDraw).
    DungeonEngines engines;
    // Filled in this order; a plan that failed part-way holds what was done before the failure.
    std::optional<SizeBounds> bounds;
    Grid grid;  // sized once the bounds are read and the size drawn
    std::optional<GridPosition> start;
    bool tablesRead = false;
    // Every room cell, column by column and down each column: the order rooms load in.
    std::vector<Room> rooms;
};

// Plans the dungeon of plan.seed from a parsed configuration into `plan`: the grid size drawn, the
// room tables read into `source`, the start cell, the walk and the end room, every door rectified,
// then each room cell's file chosen. Raises what reading the configuration raises, leaving in
// `plan` what was done before.
void planDungeon(const nlohmann::json& configuration, RoomSource& source, DungeonPlan& plan);
// The same into a new plan.
DungeonPlan planDungeon(const nlohmann::json& configuration, RoomSource& source, DungeonSeed seed);
// The same from size bounds already checked and a source whose tables are already read, for
// many dungeons of one configuration.
DungeonPlan planDungeon(SizeBounds bounds, const RoomSource& source, DungeonSeed seed);

// The seed of the dungeon `index` places after `first` in a series (a sample of dungeons, say):
// first + index, wrapping past the largest seed.
DungeonSeed seedInSeries(DungeonSeed first, std::uint32_t index);

// Every room file a plan chose, each once, in load order.
std::vector<std::string> plannedFiles(const DungeonPlan& plan);

// Calls visit(cell, position) for every room cell of the grid, column by column and down each
// column: the order that fixes the room choices and the load log.
template <typename Visit>
void forEachRoomCell(Grid& grid, Visit visit) {
    for (int x = 0; x < grid.width(); ++x) {
        for (int y = 0; y < grid.height(); ++y) {
            MatrixCase& cell = grid.at({x, y});
            if (cell.roomType == RoomKind::None) continue;
            visit(cell, GridPosition{x, y});
        }
    }
}
