#include "dungeon/layout.h"

#include <stdexcept>
#include <string>

#include "core/jsonRead.h"
#include "core/random.h"

namespace {

bool isRoom(const MatrixCase& cell) { return cell.roomType != RoomType::None; }

// A candidate step of the walk: the neighbour's offset and the door sides it carves.
struct Direction {
    int dx;
    int dy;
    int side;          // door on the current cell
    int oppositeSide;  // door on the neighbour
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
                                    std::to_string(bounds.maxSize) + " are refused: they must satisfy 1 <= minSize <= "
                                    "maxSize <= " + std::to_string(kMaxGridSide) + " with maxSize of at least 2");
    }
}

SizeBounds readSizeBounds(const nlohmann::json& document) {
    SizeBounds bounds;
    bounds.minSize = jsonRead::toInt(jsonRead::member(document, "minSize"), "\"minSize\"");
    bounds.maxSize = jsonRead::toInt(jsonRead::member(document, "maxSize"), "\"maxSize\"");
    checkSizeBounds(bounds);
    return bounds;
}

void drawGridSize(SizeBounds bounds, int& width, int& height) {
    do {
        width = randomInt(bounds.minSize, bounds.maxSize);
        height = randomInt(bounds.minSize, bounds.maxSize);
    } while (width * height < 2);  // a single cell has no room for both a start and an end
}

// --- Start cell, walk, end room ---

Vector2 chooseStartCell(Grid& grid) {
    const int w = gridWidth(grid);
    const int h = gridHeight(grid);
    const int borderPositions = 2 * (w + h - 2);
    const int r = randomInt(0, borderPositions - 1);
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
    grid[x][y].roomType = RoomType::Start;
    return Vector2{static_cast<float>(x), static_cast<float>(y)};
}

Vector2 generateRooms(Grid& grid, Vector2 p) {
    if (grid.empty() || p.x < 0 || p.y < 0) return kNoPosition;
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    const int maxX = gridWidth(grid) - 1;
    const int maxY = gridHeight(grid) - 1;
    if (x > maxX || y > maxY) return kNoPosition;

    Direction candidates[4];
    int count = 0;
    if (x > 0 && !isRoom(grid[x - 1][y])) candidates[count++] = kLeft;
    if (x < maxX && !isRoom(grid[x + 1][y])) candidates[count++] = kRight;
    if (y > 0 && !isRoom(grid[x][y - 1])) candidates[count++] = kUp;
    if (y < maxY && !isRoom(grid[x][y + 1])) candidates[count++] = kDown;
    if (count == 0) return kNoPosition;

    const int chosen = randomInt(0, count - 1);
    Vector2 result = kNoPosition;
    for (int i = 0; i < count; ++i) {
        // The chosen step is always carved; every other one opens a branch door by chance.
        const bool carved = i == chosen || randomInt(0, 100) <= kBranchDoorThreshold;
        if (!carved) continue;
        const Direction& direction = candidates[i];
        MatrixCase& neighbour = grid[x + direction.dx][y + direction.dy];
        grid[x][y].exits[direction.side] = true;
        neighbour.exits[direction.oppositeSide] = true;
        if (i == chosen) {
            neighbour.roomType = RoomType::Middle;
            result = Vector2{static_cast<float>(x + direction.dx), static_cast<float>(y + direction.dy)};
        }
    }
    return result;
}

void walkFromStart(Grid& grid, Vector2 start) {
    Vector2 current = generateRooms(grid, start);
    Vector2 last = start;
    while (current.x != -1.0f) {
        const Vector2 next = generateRooms(grid, current);
        last = current;
        current = next;
    }
    if (last.x != -1.0f) grid[static_cast<int>(last.x)][static_cast<int>(last.y)].roomType = RoomType::End;
}

// --- Doors ---

void rectifyExits(MatrixCase& cell, Grid& grid, Vector2& p) {
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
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
            Vector2 p{static_cast<float>(x), static_cast<float>(y)};
            rectifyExits(grid[x][y], grid, p);
        }
    }
}

// --- Console dump ---

void printLayout(const Grid& grid, std::ostream& out) {
    for (int y = 0; y < gridHeight(grid); ++y) {
        for (int x = 0; x < gridWidth(grid); ++x) {
            const MatrixCase& cell = grid[x][y];
            if (isRoom(cell)) {
                out << " " << cell.roomType << " ";
            } else {
                out << " . ";
            }
        }
        out << "\n";
    }
    out.flush();
}
