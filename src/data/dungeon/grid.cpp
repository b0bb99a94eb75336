/*
 * Keeps the cells row by row in one vector and converts between positions and slots. Both forms of
 * at go through slotOf, so a position outside the grid raises before the vector is indexed.
 */
#include "dungeon/grid.h"

#include <stdexcept>
#include <string>

namespace {

std::string positionText(GridPosition p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

}  // namespace

Grid::Grid(int width, int height) {
    if (width < 1 || height < 1) return;
    columns = width;
    rows = height;
    cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), MatrixCase{});
}

MatrixCase& Grid::at(GridPosition p) { return cells[static_cast<std::size_t>(slotOf(p))]; }

const MatrixCase& Grid::at(GridPosition p) const { return cells[static_cast<std::size_t>(slotOf(p))]; }

int Grid::slotOf(GridPosition p) const {
    if (!contains(p)) {
        throw std::out_of_range("cell " + positionText(p) + " lies outside the grid of " + std::to_string(columns) +
                                " × " + std::to_string(rows) + " cells");
    }
    return p.y * columns + p.x;
}

GridPosition Grid::positionOf(int slot) const {
    // In the empty grid cellCount is 0, so every slot is refused here before the division by a
    // column count of 0.
    if (slot < 0 || slot >= cellCount()) {
        throw std::out_of_range("slot " + std::to_string(slot) + " lies outside the grid of " +
                                std::to_string(cellCount()) + " cells");
    }
    // With 4 columns, slot 9 gives (1, 2), and slotOf gives back 2 * 4 + 1 = 9.
    return GridPosition{slot % columns, slot / columns};
}

std::optional<GridPosition> Grid::neighbour(GridPosition p, Side side) const {
    const GridPosition next = stepTo(p, side);
    // Both ends are checked, since a step right from (-1, 0) would land inside.
    if (!contains(p) || !contains(next)) return std::nullopt;
    return next;
}
