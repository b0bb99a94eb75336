#include "dungeon/layout.h"

#include <stdexcept>
#include <string>

#include "core/jsonRead.h"
#include "core/random.h"

namespace {

bool isRoom(const MatrixCase& cell) { return cell.roomType != RoomKind::None; }

// A candidate step of the walk: the neighbour's offset and the door sides it carves.
struct Direction {
    int dx;
    int dy;
    Side side;          // door on the current cell
    Side oppositeSide;  // door on the neighbour
};
constexpr Direction kLeft{-1, 0, Side::Left, Side::Right};
constexpr Direction kRight{1, 0, Side::Right, Side::Left};
constexpr Direction kUp{0, -1, Side::Up, Side::Down};
constexpr Direction kDown{0, 1, Side::Down, Side::Up};

// Chance, out of 101 draws of randomInt(0, 100), that a side step also opens a branch door.
constexpr int kBranchDoorThreshold = 60;

}  // namespace

int gridWidth(const Grid& grid) { return static_cast<int>(grid.size()); }

int gridHeight(const Grid& grid) { return grid.empty() ? 0 : static_cast<int>(grid[0].size()); }

// --- Grid size ---

void checkSizeBounds(SizeBounds bounds) {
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
    const int w = gridWidth(grid);
    const int h = gridHeight(grid);
    const int borderPositions = 2 * (w + h - 2);
    const int r = randomInt(engine, 0, borderPositions - 1);
    int x = 0;
    int y = 0;
    if (r < w) {
        x = r;
        y = 0;
    } else if (r < 2 * w) {
        x = r - w;
        y = h - 1;
    } else if (r < 2 * w + h - 2) {
        x = 0;
        y = r - 2 * w + 1;
    } else {
        x = w - 1;
        y = r - (2 * w + h - 2) + 1;
    }
    grid[x][y].roomType = RoomKind::Start;
    return GridPosition{x, y};
}

std::optional<GridPosition> generateRooms(Grid& grid, GridPosition p, RandomEngine& engine) {
    if (grid.empty() || p.x < 0 || p.y < 0) return std::nullopt;
    const int x = p.x;
    const int y = p.y;
    const int maxX = gridWidth(grid) - 1;
    const int maxY = gridHeight(grid) - 1;
    if (x > maxX || y > maxY || static_cast<int>(grid[x].size()) <= maxY) return std::nullopt;

    Direction candidates[4];
    int count = 0;
    if (x > 0 && !isRoom(grid[x - 1][y])) candidates[count++] = kLeft;
    if (x < maxX && !isRoom(grid[x + 1][y])) candidates[count++] = kRight;
    if (y > 0 && !isRoom(grid[x][y - 1])) candidates[count++] = kUp;
    if (y < maxY && !isRoom(grid[x][y + 1])) candidates[count++] = kDown;
    if (count == 0) return std::nullopt;

    const int chosen = randomInt(engine, 0, count - 1);
    std::optional<GridPosition> result;
    for (int i = 0; i < count; ++i) {
        // The chosen step is always carved; every other one opens a branch door by chance.
        const bool carved = i == chosen || randomInt(engine, 0, 100) <= kBranchDoorThreshold;
        if (!carved) continue;
        const Direction& direction = candidates[i];
        MatrixCase& neighbour = grid[x + direction.dx][y + direction.dy];
        grid[x][y].exits[direction.side] = true;
        neighbour.exits[direction.oppositeSide] = true;
        if (i == chosen) {
            neighbour.roomType = RoomKind::Middle;
            result = GridPosition{x + direction.dx, y + direction.dy};
        }
    }
    return result;
}

void walkFromStart(Grid& grid, GridPosition start, RandomEngine& engine) {
    std::optional<GridPosition> current = generateRooms(grid, start, engine);
    GridPosition last = start;
    while (current) {
        const std::optional<GridPosition> next = generateRooms(grid, *current, engine);
        last = *current;
        current = next;
    }
    if (last.x >= 0 && last.x < gridWidth(grid) && last.y >= 0 && last.y < static_cast<int>(grid[last.x].size())) {
        grid[last.x][last.y].roomType = RoomKind::End;
    }
}

// --- Doors ---

void rectifyExits(MatrixCase& cell, Grid& grid, GridPosition p) {
    const int x = p.x;
    const int y = p.y;
    const int maxX = gridWidth(grid) - 1;
    const int maxY = gridHeight(grid) - 1;
    cell.exits[Side::Left] = x > 0 && isRoom(grid[x - 1][y]) && grid[x - 1][y].exits[Side::Right];
    cell.exits[Side::Up] = y > 0 && isRoom(grid[x][y - 1]) && grid[x][y - 1].exits[Side::Down];
    cell.exits[Side::Right] = x < maxX && isRoom(grid[x + 1][y]) && grid[x + 1][y].exits[Side::Left];
    cell.exits[Side::Down] = y < maxY && isRoom(grid[x][y + 1]) && grid[x][y + 1].exits[Side::Up];
}

void rectifyAllExits(Grid& grid) {
    for (int x = 0; x < gridWidth(grid); ++x) {
        for (int y = 0; y < gridHeight(grid); ++y) {
            if (!isRoom(grid[x][y])) continue;
            rectifyExits(grid[x][y], grid, GridPosition{x, y});
        }
    }
}

// --- Console dump ---

void printLayout(const Grid& grid, std::ostream& out) {
    for (int y = 0; y < gridHeight(grid); ++y) {
        for (int x = 0; x < gridWidth(grid); ++x) {
            const MatrixCase& cell = grid[x][y];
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
