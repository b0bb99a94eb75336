// Dungeon layout: the start cell on the border, the random walk that turns cells into rooms and
// carves doors, the end room, door rectification and the console dump of the grid.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "core/random.h"
#include "dungeon/grid.h"
#include "dungeon/matrixCase.h"

// Grid size bounds the layout can use, and the largest side this program accepts.
struct SizeBounds {
    int minSize = 0;
    int maxSize = 0;
};
inline constexpr int kMaxGridSide = 64;
// Bytes of one dungeon configuration file.
inline constexpr std::size_t kMaxConfigurationBytes = 32u << 20;

// Refuses (std::invalid_argument) bounds that cannot give a grid of at least two cells, or whose
// side would exceed kMaxGridSide.
void checkSizeBounds(SizeBounds bounds);
// "minSize" and "maxSize" of a configuration, each converted to int, then checked as above.
SizeBounds readSizeBounds(const nlohmann::json& document);
// Every draw of the layout comes from the engine handed in, in the order below.
// Draws the width, then the height; draws both again in the rare case of a single cell.
void drawGridSize(SizeBounds bounds, RandomEngine& engine, int& width, int& height);

// Draws a border cell with equal chance per border position and marks it as the start room.
GridPosition chooseStartCell(Grid& grid, RandomEngine& engine);
// One step of the walk from p: the next cell (now a middle room), or none when the walk is stuck
// (or p lies outside the grid).
std::optional<GridPosition> generateRooms(Grid& grid, GridPosition p, RandomEngine& engine);
// Walks from the start until stuck and marks the last cell entered as the end room.
void walkFromStart(Grid& grid, GridPosition start, RandomEngine& engine);
// Recomputes the four exits of the grid's cell at p from its neighbours.
void rectifyExits(MatrixCase& cell, Grid& grid, GridPosition p);
void rectifyAllExits(Grid& grid);
// Rows of three-character cells: " . " for no room, " <kind number> " for a room.
void printLayout(const Grid& grid, std::ostream& out);
