/*
 * Draws a grid size, picks a start cell on the border, walks from it through empty cells while
 * carving doors, then drops the doors that lead nowhere. The grid carries all state between these
 * steps, so rectifyAllExits has to follow walkFromStart. Each random choice comes from the engine
 * passed in, so adding, removing or reordering a draw changes the layout that follows from the
 * same engine state.
 */
#include "dungeon/layout.h"

#include <stdexcept>
#include <string>

#include "core/jsonRead.h"
#include "core/random.h"

namespace {

bool isRoom(const MatrixCase& cell) { return cell.roomType != RoomKind::None; }

// The order in which a step of the walk lists its candidate neighbours; the draws follow it.
constexpr Side kWalkOrder[kSideCount] = {Side::Left, Side::Right, Side::Up, Side::Down};

// Chance, out of 101 draws of randomInt(0, 100), that a side step also opens a branch door.
constexpr int kBranchDoorThreshold = 60;

}  // namespace

// --- Grid size ---

void checkSizeBounds(SizeBounds bounds) {
    // With maxSize 1 every draw would give a single cell and the loop in drawGridSize would never
    // end.
    const bool usable = bounds.minSize >= 1 && bounds.minSize <= bounds.maxSize && bounds.maxSize >= 2 &&
                        bounds.maxSize <= kMaxGridSide;
    if (!usable) {
        throw std::invalid_argument("dungeon size bounds minSize " + std::to_string(bounds.minSize) + " and maxSize " +
                                    std::to_string(bounds.maxSize) +
                                    " are refused: they must satisfy 1 <= minSize <= "
                                    "maxSize <= " +
                                    std::to_string(kMaxGridSide) + " with maxSize of at least 2");
    }
}

SizeBounds readSizeBounds(const nlohmann::json& document) {
    SizeBounds bounds;
    bounds.minSize = jsonRead::toInt(jsonRead::member(document, "minSize"), "\"minSize\"");
    bounds.maxSize = jsonRead::toInt(jsonRead::member(document, "maxSize"), "\"maxSize\"");
    checkSizeBounds(bounds);
    return bounds;
}

void drawGridSize(SizeBounds bounds, RandomEngine& engine, int& width, int& height) {
    do {
        width = randomInt(engine, bounds.minSize, bounds.maxSize);
        height = randomInt(engine, bounds.minSize, bounds.maxSize);
    } while (width * height < 2);  // a single cell has no room for both a start and an end
}

// --- Start cell, walk, end room ---

GridPosition chooseStartCell(Grid& grid, RandomEngine& engine) {
    const int w = grid.width();
    const int h = grid.height();
    // Needs at least two cells, or the range of the draw is empty. A 4 by 3 grid has 10 positions:
    // 0 to 3 are the top row, 4 to 7 the bottom row, 8 is (0, 1) and 9 is (3, 1). The side columns
    // leave out the corners, which the rows already hold.
    const int borderPositions = 2 * (w + h - 2);
    const int r = randomInt(engine, 0, borderPositions - 1);
    GridPosition start;
    if (r < w) {
        start = {r, 0};
    } else if (r < 2 * w) {
        start = {r - w, h - 1};
    } else if (r < 2 * w + h - 2) {
        start = {0, r - 2 * w + 1};
    } else {
        start = {w - 1, r - (2 * w + h - 2) + 1};
    }
    grid.at(start).roomType = RoomKind::Start;
    return start;
}

std::optional<GridPosition> generateRooms(Grid& grid, GridPosition p, RandomEngine& engine) {
    if (!grid.contains(p)) return std::nullopt;

    // The empty neighbours, each with the side of p it lies on.
    struct Candidate {
        Side side;
        GridPosition cell;
    };
    Candidate candidates[kSideCount];
    int count = 0;
    for (const Side side : kWalkOrder) {
        const std::optional<GridPosition> next = grid.neighbour(p, side);
        if (next && !isRoom(grid.at(*next))) candidates[count++] = Candidate{side, *next};
    }
    // A stuck walk ends without spending a draw.
    if (count == 0) return std::nullopt;

    const int chosen = randomInt(engine, 0, count - 1);
    std::optional<GridPosition> result;
    for (int i = 0; i < count; ++i) {
        // The chosen step is always carved; every other one opens a branch door by chance.
        const bool carved = i == chosen || randomInt(engine, 0, 100) <= kBranchDoorThreshold;
        if (!carved) continue;
        const Candidate& candidate = candidates[i];
        MatrixCase& neighbour = grid.at(candidate.cell);
        // The door is set on both cells. A branch cell stays without a room, so the walk may still
        // enter it later.
        grid.at(p).exits[candidate.side] = true;
        neighbour.exits[oppositeSide(candidate.side)] = true;
        if (i == chosen) {
            neighbour.roomType = RoomKind::Middle;
            result = candidate.cell;
        }
    }
    return result;
}

void walkFromStart(Grid& grid, GridPosition start, RandomEngine& engine) {
    std::optional<GridPosition> current = generateRooms(grid, start, engine);
    GridPosition last = start;
    // Each step turns an empty cell into a room, so the walk ends after at most cellCount - 1
    // steps.
    while (current) {
        const std::optional<GridPosition> next = generateRooms(grid, *current, engine);
        // Trails one step behind, so it holds the cell where the walk got stuck once next is
        // empty.
        last = *current;
        current = next;
    }
    if (grid.contains(last)) grid.at(last).roomType = RoomKind::End;
}

// --- Doors ---

void rectifyExits(MatrixCase& cell, Grid& grid, GridPosition p) {
    for (const Side side : kSides) {
        const std::optional<GridPosition> next = grid.neighbour(p, side);
        // A door survives only if the neighbour is a room with the matching door. Carving sets
        // both sides, so a neighbour rectified earlier in the pass gives the same answer.
        cell.exits[side] = next && isRoom(grid.at(*next)) && grid.at(*next).exits[oppositeSide(side)];
    }
}

void rectifyAllExits(Grid& grid) {
    for (int x = 0; x < grid.width(); ++x) {
        for (int y = 0; y < grid.height(); ++y) {
            MatrixCase& cell = grid.at({x, y});
            // Cells without a room are skipped and may keep carved exits; the isRoom test in
            // rectifyExits closes the door on the room's side.
            if (isRoom(cell)) rectifyExits(cell, grid, GridPosition{x, y});
        }
    }
}

// --- Console dump ---

void printLayout(const Grid& grid, std::ostream& out) {
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width(); ++x) {
            const MatrixCase& cell = grid.at({x, y});
            // The number of an empty cell is -1, which would widen the column to four characters.
            if (isRoom(cell)) {
                out << " " << kindNumber(cell.roomType) << " ";
            } else {
                out << " . ";
            }
        }
        out << "\n";
    }
    out.flush();
}
