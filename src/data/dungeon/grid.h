// The dungeon grid: a rectangle of cells addressed by GridPosition, the one table of steps from a
// cell to its neighbour on each side, and the slot that a cell's room takes in the list of rooms.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "dungeon/doors.h"
#include "dungeon/matrixCase.h"

// The step from a cell to its neighbour on a side, indexed by side number: up is y − 1, right
// x + 1, down y + 1, left x − 1. Every algorithm that moves between cells goes through it.
struct GridStep {
    int dx = 0;
    int dy = 0;
};
inline constexpr std::array<GridStep, kSideCount> kSideSteps{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};

// The cell beside p on that side, whether or not it lies in a grid.
constexpr GridPosition stepTo(GridPosition p, Side side) {
    const GridStep step = kSideSteps[sideIndex(side)];
    return GridPosition{p.x + step.dx, p.y + step.dy};
}

// The side of `from` that `to` lies on when the two cells are neighbours; none otherwise.
constexpr std::optional<Side> sideToward(GridPosition from, GridPosition to) {
    for (const Side side : kSides) {
        if (stepTo(from, side) == to) return side;
    }
    return std::nullopt;
}

// Width columns of height cells, every column as long as the others. A cell's slot is y × width + x:
// the whole row 0 first, then row 1, the order of the rooms' list.
class Grid {
public:
    Grid() = default;
    // Width × height empty cells; a side below 1 gives the empty grid.
    Grid(int width, int height);

    // The number of columns and the number of rows; both 0 for the empty grid.
    int width() const { return columns; }
    int height() const { return rows; }
    bool empty() const { return cells.empty(); }
    int cellCount() const { return columns * rows; }

    bool contains(GridPosition p) const { return p.x >= 0 && p.y >= 0 && p.x < columns && p.y < rows; }
    // The cell at p; std::out_of_range when the grid does not contain p.
    MatrixCase& at(GridPosition p);
    const MatrixCase& at(GridPosition p) const;
    // The slot of the cell at p, y × width + x; std::out_of_range when the grid does not contain p.
    int slotOf(GridPosition p) const;
    // The cell whose slot is `slot`; std::out_of_range for a slot outside 0 … cellCount − 1.
    GridPosition positionOf(int slot) const;
    // The cell beside p on that side; none where that step leaves the grid (or p lies outside it).
    std::optional<GridPosition> neighbour(GridPosition p, Side side) const;

    bool operator==(const Grid&) const = default;

private:
    int columns = 0;
    int rows = 0;
    std::vector<MatrixCase> cells;  // by slot
};
