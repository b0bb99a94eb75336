#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "dungeon/grid.h"

TEST(Grid, SlotsRunRowByRowAndMapBackToTheirCells) {
    const Grid grid(3, 2);
    EXPECT_EQ(grid.width(), 3);
    EXPECT_EQ(grid.height(), 2);
    struct Case {
        GridPosition cell;
        int slot;
    };
    const Case cases[] = {{{0, 0}, 0}, {{2, 0}, 2}, {{0, 1}, 3}, {{1, 1}, 4}, {{2, 1}, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(grid.slotOf(c.cell), c.slot) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(grid.positionOf(c.slot), c.cell) << c.slot;
    }
}

TEST(Grid, EveryCellIsItsOwn) {
    Grid grid(2, 2);
    grid.at({1, 0}).roomType = RoomKind::Start;
    grid.at({0, 1}).exits[Side::Up] = true;
    EXPECT_EQ(grid.at({1, 0}).roomType, RoomKind::Start);
    EXPECT_EQ(grid.at({0, 1}).roomType, RoomKind::None);
    EXPECT_EQ(grid.at({0, 0}).exits, Exits{});
    EXPECT_EQ(grid.at({1, 1}).exits, Exits{});
    EXPECT_TRUE(grid.at({0, 1}).exits[Side::Up]);
}

TEST(Grid, RefusesCellsAndSlotsOutsideIt) {
    Grid grid(3, 2);
    for (const GridPosition outside : {GridPosition{-1, 0}, GridPosition{0, -1}, GridPosition{3, 0}, GridPosition{0, 2},
                                       GridPosition{-2147483647 - 1, 0}}) {
        EXPECT_FALSE(grid.contains(outside)) << outside.x << "," << outside.y;
        EXPECT_THROW(grid.at(outside), std::out_of_range);
        EXPECT_THROW(grid.slotOf(outside), std::out_of_range);
        EXPECT_FALSE(grid.neighbour(outside, Side::Right));
    }
    EXPECT_THROW(grid.positionOf(-1), std::out_of_range);
    EXPECT_THROW(grid.positionOf(6), std::out_of_range);
}

TEST(Grid, ASideBelowOneGivesTheEmptyGrid) {
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{0, 3}, std::pair{-1, 4}}) {
        const Grid grid(width, height);
        EXPECT_TRUE(grid.empty());
        EXPECT_EQ(grid.width(), 0);
        EXPECT_EQ(grid.height(), 0);
        EXPECT_EQ(grid.cellCount(), 0);
        EXPECT_FALSE(grid.contains({0, 0}));
    }
    EXPECT_EQ(Grid(3, 0), Grid());
}

TEST(Grid, NeighboursLieOneStepAwayAndNeverOutside) {
    const Grid grid(3, 2);
    struct Case {
        GridPosition from;
        Side side;
        std::optional<GridPosition> expected;
    };
    const Case cases[] = {
        {{1, 1}, Side::Up, GridPosition{1, 0}},   {{1, 0}, Side::Down, GridPosition{1, 1}},
        {{1, 0}, Side::Left, GridPosition{0, 0}}, {{1, 0}, Side::Right, GridPosition{2, 0}},
        {{1, 0}, Side::Up, std::nullopt},         {{1, 1}, Side::Down, std::nullopt},
        {{0, 1}, Side::Left, std::nullopt},       {{2, 1}, Side::Right, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.neighbour(c.from, c.side), c.expected)
            << "from " << c.from.x << "," << c.from.y << " " << sideName(c.side);
    }
    // Stepping there and back leads home: the step of a side undoes that of its opposite.
    for (const Side side : kSides) EXPECT_EQ(stepTo(stepTo({5, 5}, side), oppositeSide(side)), (GridPosition{5, 5}));
}

TEST(Grid, TheSideTowardACellIsTheStepThatReachesIt) {
    struct Case {
        GridPosition to;
        std::optional<Side> side;
    };
    const Case cases[] = {
        {{2, 1}, Side::Up},     {{3, 2}, Side::Right},  {{2, 3}, Side::Down},   {{1, 2}, Side::Left},
        {{2, 2}, std::nullopt}, {{3, 3}, std::nullopt}, {{2, 4}, std::nullopt}, {{-2, 2}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sideToward({2, 2}, c.to), c.side) << c.to.x << "," << c.to.y;
}
