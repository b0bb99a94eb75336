/*
 * Checks the dungeon layout: the choice of a start cell, the random walk that places rooms and
 * carves doors, the clean-up of doors, the text dump and the drawing of grid sizes. Whole layouts
 * go through layOut and are then judged by brokenLaw, while the smaller tests set up a grid by
 * hand and run a single step on it. Where the outcome is random, tests either check rules that
 * hold for any draw or count many draws against the expected share.
 */
#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <set>
#include <sstream>
#include <stdexcept>

#include "dungeon/layout.h"

namespace {

// Each test draws from an engine of its own with a fixed seed, so a failure replays exactly.
RandomEngine testEngine() { return RandomEngine(20261231u); }

// Lays out a whole dungeon as the generator does, and returns its start cell.
GridPosition layOut(Grid& grid, RandomEngine& engine) {
    // The order matters: the walk needs the start room, and the doors are rectified last because
    // the walk also opens branch doors, some of which may lead to cells that stayed empty.
    const GridPosition start = chooseStartCell(grid, engine);
    walkFromStart(grid, start, engine);
    rectifyAllExits(grid);
    return start;
}

// Checks every law a finished layout keeps; returns a description of the first broken one.
std::string brokenLaw(const Grid& grid, GridPosition start) {
    const int w = grid.width();
    const int h = grid.height();
    // A cell is off the border only if all four comparisons hold, so one matching edge is enough.
    if (start.x != 0 && start.x != w - 1 && start.y != 0 && start.y != h - 1) return "start is not on the border";
    if (grid.at(start).roomType != RoomKind::Start) return "start cell is not the start room";
    int starts = 0;
    int ends = 0;
    int rooms = 0;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const GridPosition p{x, y};
            const MatrixCase& cell = grid.at(p);
            // A comparison adds 1 when true, so these two lines count the start and end rooms.
            starts += cell.roomType == RoomKind::Start;
            ends += cell.roomType == RoomKind::End;
            // An empty cell may keep a branch door's half; only rooms are rectified.
            if (cell.roomType == RoomKind::None) continue;
            ++rooms;
            bool anyDoor = false;
            for (const Side side : kSides) {
                const std::optional<GridPosition> next = grid.neighbour(p, side);
                // The end room is held to a stricter rule than the others: each neighbour inside
                // the grid must be a room, whether or not a door leads there.
                if (cell.roomType == RoomKind::End && next && grid.at(*next).roomType == RoomKind::None) {
                    return "the end room still has an empty neighbour";
                }
                if (!cell.exits[side]) continue;
                anyDoor = true;
                // This must come before the two checks below, which dereference next.
                if (!next) return "a door leads out of the grid";
                if (grid.at(*next).roomType == RoomKind::None) return "a door leads to an empty cell";
                if (!grid.at(*next).exits[oppositeSide(side)]) return "a door has no opposite";
            }
            if (!anyDoor) return "a room has no door";
        }
    }
    if (starts != 1) return "not exactly one start room";
    if (ends != 1) return "not exactly one end room";
    // Every room is reachable from the start through doors.
    std::set<std::pair<int, int>> seen{{start.x, start.y}};
    // A breadth-first search through the doors. It runs only after the checks above have passed,
    // which is what makes the unchecked dereference of neighbour below valid: no room has a door
    // out of the grid or into an empty cell.
    std::queue<GridPosition> open;
    open.push(start);
    while (!open.empty()) {
        const GridPosition p = open.front();
        open.pop();
        for (const Side side : kSides) {
            if (!grid.at(p).exits[side]) continue;
            const GridPosition next = *grid.neighbour(p, side);
            // insert reports true only for a cell not seen before, so each cell is queued once and
            // loops of doors cannot keep the search going.
            if (seen.insert({next.x, next.y}).second) open.push(next);
        }
    }
    // Doors lead only to rooms, so equal counts mean that every room was reached.
    if (static_cast<int>(seen.size()) != rooms) return "a room cannot be reached from the start";
    return "";
}

}  // namespace

TEST(DungeonLayout, LawsHoldOverManyGenerations) {
    // One engine serves all sizes and runs, so each layout depends on the draws made before it; a
    // failing run replays only with the whole sequence.
    RandomEngine engine = testEngine();
    for (int width = 1; width <= 7; ++width) {
        for (int height = 1; height <= 7; ++height) {
            // A single cell cannot hold both a start and an end room.
            if (width * height < 2) continue;
            for (int run = 0; run < 60; ++run) {
                Grid grid(width, height);
                const GridPosition start = layOut(grid, engine);
                // An empty string means no law was broken; otherwise the failure prints the law's
                // description.
                ASSERT_EQ(brokenLaw(grid, start), "") << width << " x " << height;
            }
        }
    }
}

TEST(DungeonLayout, TwoCellGridsHoldStartAndEndJoinedByOneDoor) {
    RandomEngine engine = testEngine();
    for (const auto& [width, height] : {std::pair{2, 1}, std::pair{1, 2}}) {
        for (int run = 0; run < 20; ++run) {
            Grid grid(width, height);
            layOut(grid, engine);
            const MatrixCase& a = grid.at({0, 0});
            const MatrixCase& b = width == 2 ? grid.at({1, 0}) : grid.at({0, 1});
            // Comparing sets accepts either order, since the start may be in either cell.
            EXPECT_EQ(std::set<RoomKind>({a.roomType, b.roomType}),
                      std::set<RoomKind>({RoomKind::Start, RoomKind::End}));
            const int doorsA = a.exits[Side::Up] + a.exits[Side::Right] + a.exits[Side::Down] + a.exits[Side::Left];
            const int doorsB = b.exits[Side::Up] + b.exits[Side::Right] + b.exits[Side::Down] + b.exits[Side::Left];
            EXPECT_EQ(doorsA, 1);
            EXPECT_EQ(doorsB, 1);
        }
    }
}

TEST(DungeonLayout, StartCellIsEquallyLikelyPerBorderPosition) {
    RandomEngine engine = testEngine();
    const int draws = 28000;
    // 4 x 3: 10 border positions, each cell on the border listed once.
    std::map<std::pair<int, int>, int> cells;
    // Each draw gets a fresh grid because chooseStartCell marks the cell it picks.
    for (int i = 0; i < draws; ++i) {
        Grid grid(4, 3);
        const GridPosition start = chooseStartCell(grid, engine);
        cells[{start.x, start.y}]++;
    }
    EXPECT_EQ(cells.size(), 10u);
    // The two inner cells of a 4 x 3 grid, which must never be drawn.
    EXPECT_EQ(cells.count({1, 1}) + cells.count({2, 1}), 0u);
    // 28000 draws over 10 cells give 2800 each, with a tolerance of 12 percent, or 336. A corner
    // lies on two edges, so counting it once per edge would double its share and fail here.
    for (const auto& [cell, count] : cells) EXPECT_NEAR(count, draws / 10, draws / 10 * 0.12);
    // One cell wide, three high: top and bottom once, the middle cell twice (left and right).
    std::map<int, int> rows;
    for (int i = 0; i < draws; ++i) {
        Grid grid(1, 3);
        rows[chooseStartCell(grid, engine).y]++;
    }
    // Four equally likely positions share the 28000 draws: 7000 each for top and bottom, 14000 for
    // the middle row, each within 10 percent.
    EXPECT_NEAR(rows[0], draws / 4, draws / 4 * 0.1);
    EXPECT_NEAR(rows[1], draws / 2, draws / 2 * 0.1);
    EXPECT_NEAR(rows[2], draws / 4, draws / 4 * 0.1);
}

TEST(DungeonLayout, StartCellIsMarkedAndKeepsNoDoors) {
    RandomEngine engine = testEngine();
    Grid grid(5, 4);
    const GridPosition start = chooseStartCell(grid, engine);
    const MatrixCase& cell = grid.at(start);
    EXPECT_EQ(cell.roomType, RoomKind::Start);
    EXPECT_EQ(cell.exits, (Exits{false, false, false, false}));
}

TEST(RandomWalkStep, MovesToAnEmptyNeighbourAndCarvesBothSides) {
    RandomEngine engine = testEngine();
    for (int run = 0; run < 200; ++run) {
        Grid grid(3, 3);
        grid.at({1, 1}).roomType = RoomKind::Start;
        grid.at({1, 0}).roomType = RoomKind::Middle;  // up is taken
        // A single step of the walk: it picks one of the empty neighbours, makes it a room and
        // returns its position.
        const std::optional<GridPosition> next = generateRooms(grid, {1, 1}, engine);
        ASSERT_TRUE(next.has_value());
        const int nx = next->x;
        const int ny = next->y;
        // Up is occupied, which leaves left, right and down as the only legal moves.
        ASSERT_TRUE((nx == 0 && ny == 1) || (nx == 2 && ny == 1) || (nx == 1 && ny == 2)) << nx << "," << ny;
        EXPECT_EQ(grid.at({nx, ny}).roomType, RoomKind::Middle);
        // An occupied neighbour gets no door from this step, not even a branch door.
        EXPECT_FALSE(grid.at({1, 1}).exits[Side::Up]);
        // Whichever way the step went, the door must be open on both sides, as a one-sided door
        // would be closed again by rectifying.
        if (nx == 0) {
            EXPECT_TRUE(grid.at({1, 1}).exits[Side::Left] && grid.at({0, 1}).exits[Side::Right]);
        } else if (nx == 2) {
            EXPECT_TRUE(grid.at({1, 1}).exits[Side::Right] && grid.at({2, 1}).exits[Side::Left]);
        } else {
            EXPECT_TRUE(grid.at({1, 1}).exits[Side::Down] && grid.at({1, 2}).exits[Side::Up]);
        }
    }
}

TEST(RandomWalkStep, OpensBranchDoorsWithChanceSixtyOneInOneHundredAndOne) {
    RandomEngine engine = testEngine();
    int branchDoors = 0;
    const int steps = 20000;
    for (int run = 0; run < steps; ++run) {
        Grid grid(3, 3);
        grid.at({1, 1}).roomType = RoomKind::Start;
        generateRooms(grid, {1, 1}, engine);
        const auto& exits = grid.at({1, 1}).exits;
        // One door always belongs to the step itself, so it is taken off and only the branch doors
        // remain.
        branchDoors += exits[Side::Up] + exits[Side::Right] + exits[Side::Down] + exits[Side::Left] - 1;
    }
    // All four neighbours start empty, so each step leaves three that may get a branch door: 20000
    // * 3 * 61 / 101 is about 36238, and the tolerance of 3 percent is about 1087.
    const double expected = steps * 3 * 61.0 / 101.0;
    EXPECT_NEAR(branchDoors, expected, expected * 0.03);
}

TEST(RandomWalkStep, ReturnsNoPositionWhereItCannotStep) {
    RandomEngine engine = testEngine();
    // A default-constructed grid is the first of three ways a step can fail; then come positions
    // outside the grid, and a cell with no empty neighbour left.
    Grid empty;
    EXPECT_FALSE(generateRooms(empty, {0, 0}, engine));
    Grid grid(2, 2);
    EXPECT_FALSE(generateRooms(grid, {-1, 0}, engine));
    EXPECT_FALSE(generateRooms(grid, {0, -1}, engine));
    EXPECT_FALSE(generateRooms(grid, {5, 5}, engine));
    // Filling every cell leaves the walk at a dead end, which it reports as no position rather
    // than as an error.
    for (int slot = 0; slot < grid.cellCount(); ++slot) grid.at(grid.positionOf(slot)).roomType = RoomKind::Middle;
    EXPECT_FALSE(generateRooms(grid, {0, 0}, engine));
}

TEST(RectifyExits, KeepsOnlyDoorsBetweenTwoRoomsThatBothHaveThem) {
    // Row of three: a room at 0 with a branch door to the empty cell 1; rooms 1-2 joined one-sidedly.
    Grid grid(3, 2);
    // Exits are listed up, right, down, left. This room loses all four doors: two lead out of the
    // grid, and right and down lead to empty cells. The cell to the right has its left door open,
    // but a matching half does not count without a room.
    grid.at({0, 0}) = {{true, true, true, true}, RoomKind::Start};  // up and left lead out of the grid
    grid.at({1, 0}) = {{false, false, false, true}, RoomKind::None};
    // Its left door leads to the empty cell and is closed; its down door stays, because the room
    // below has its up door open.
    grid.at({2, 0}) = {{false, false, true, true}, RoomKind::End};
    grid.at({2, 1}) = {{true, false, false, false}, RoomKind::Middle};
    rectifyAllExits(grid);
    EXPECT_EQ(grid.at({0, 0}).exits, (Exits{false, false, false, false}));
    EXPECT_EQ(grid.at({2, 0}).exits, (Exits{false, false, true, false}));
    EXPECT_EQ(grid.at({2, 1}).exits, (Exits{true, false, false, false}));
    EXPECT_EQ(grid.at({1, 0}).exits[Side::Left], true);  // empty cells are not rectified
}

TEST(LayoutDump, PrintsRowsOfThreeCharacterCells) {
    Grid grid(3, 2);
    grid.at({0, 0}).roomType = RoomKind::Start;
    grid.at({1, 0}).roomType = RoomKind::Middle;
    grid.at({1, 1}).roomType = RoomKind::End;
    std::ostringstream out;
    printLayout(grid, out);
    // Each cell is its symbol between two spaces: 0 for start, 1 for middle, 2 for end and a dot
    // for empty. Rows run by y from the top, each ending in a newline.
    EXPECT_EQ(out.str(), " 0  1  . \n .  2  . \n");
}

TEST(GridSize, RefusesBoundsTheLayoutCannotUse) {
    // In order: a minimum of zero, a negative minimum, a minimum above the maximum, bounds that
    // allow only a single cell, a maximum one past the limit of 64, and both bounds past it.
    const SizeBounds refused[] = {{0, 5}, {-3, 4}, {4, 3}, {1, 1}, {2, 65}, {70, 80}};
    for (const SizeBounds& bounds : refused) {
        EXPECT_THROW(checkSizeBounds(bounds), std::invalid_argument) << bounds.minSize << ".." << bounds.maxSize;
    }
    const SizeBounds accepted[] = {{1, 2}, {2, 2}, {3, 6}, {64, 64}};
    for (const SizeBounds& bounds : accepted) EXPECT_NO_THROW(checkSizeBounds(bounds));
}

TEST(GridSize, DrawsWithinTheBoundsAndNeverASingleCell) {
    RandomEngine engine = testEngine();
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 4000; ++i) {
        int width = 0;
        int height = 0;
        // The size comes back through width and height. Bounds of 1 to 2 include 1 x 1, which has
        // no space for two rooms and so must never be returned.
        drawGridSize({1, 2}, engine, width, height);
        ASSERT_GE(width * height, 2);
        ASSERT_TRUE(width >= 1 && width <= 2 && height >= 1 && height <= 2);
        seen.insert({width, height});
    }
    // All three remaining sizes must turn up in the 4000 draws, so leaving out the single cell may
    // not cost any legal size.
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{1, 2}, {2, 1}, {2, 2}}));
}
