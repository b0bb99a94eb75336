// Dungeon layout: the start cell on the border, the random walk that turns cells into rooms and
// carves doors, the end room, door rectification and the console dump of the grid.
#pragma once

#include <cstddef>
#include <ostream>

#include <raylib.h>
#include <nlohmann/json.hpp>

#include "dungeon/matrixCase.h"

// The sentinel grid position meaning "no position".
inline constexpr Vector2 kNoPosition{-1.0f, -1.0f};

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
// Draws the width, then the height; draws both again in the rare case of a single cell.
void drawGridSize(SizeBounds bounds, int& width, int& height);

// Draws a border cell with equal chance per border position and marks it as the start room.
Vector2 chooseStartCell(Grid& grid);
// One step of the walk from p: the next cell (now a middle room), or kNoPosition.
Vector2 generateRooms(Grid& grid, Vector2 p);
// Walks from the start until stuck and marks the last cell entered as the end room.
void walkFromStart(Grid& grid, Vector2 start);
// Recomputes the four exits of the grid's cell at p from its neighbours.
void rectifyExits(MatrixCase& cell, Grid& grid, Vector2& p);
void rectifyAllExits(Grid& grid);
// Rows of three-character cells: " . " for no room, " <type> " for a room.
void printLayout(const Grid& grid, std::ostream& out);

int gridWidth(const Grid& grid);
int gridHeight(const Grid& grid);
