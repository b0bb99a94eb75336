#include "dungeon/dungeonPlan.h"

#include <algorithm>
#include <unordered_set>

namespace {

void drawGrid(DungeonPlan& plan) {
    int width = 0;
    int height = 0;
    drawGridSize(*plan.bounds, plan.engines.layout, width, height);
    plan.grid = Grid(width, height);
}

void layOutRooms(DungeonPlan& plan) {
    plan.start = chooseStartCell(plan.grid, plan.engines.layout);
    walkFromStart(plan.grid, *plan.start, plan.engines.layout);
    rectifyAllExits(plan.grid);
}

// Room files draw from their own engine: choosing them all here gives the choices and draws of
// choosing each as its room loads.
void chooseFiles(DungeonPlan& plan, const RoomSource& source) {
    forEachRoomCell(plan.grid, [&](MatrixCase& cell, GridPosition position) {
        plan.rooms.push_back(
            DungeonPlan::Room{position, cell.roomType, exitMask(cell.exits), source.pathFor(cell, plan.engines.rooms)});
    });
}

}  // namespace

void planDungeon(const nlohmann::json& configuration, RoomSource& source, DungeonPlan& plan) {
    // Each plan reads its tables from the configuration as it is now, and from nothing else.
    source.tables = {};
    plan.bounds = readSizeBounds(configuration);
    drawGrid(plan);
    source.readTables(configuration);
    plan.tablesRead = true;
    layOutRooms(plan);
    chooseFiles(plan, source);
}

DungeonPlan planDungeon(const nlohmann::json& configuration, RoomSource& source, DungeonSeed seed) {
    DungeonPlan plan(seed);
    planDungeon(configuration, source, plan);
    return plan;
}

DungeonPlan planDungeon(SizeBounds bounds, const RoomSource& source, DungeonSeed seed) {
    DungeonPlan plan(seed);
    checkSizeBounds(bounds);
    plan.bounds = bounds;
    drawGrid(plan);
    plan.tablesRead = true;
    layOutRooms(plan);
    chooseFiles(plan, source);
    return plan;
}

DungeonSeed seedInSeries(DungeonSeed first, std::uint32_t index) {
    return DungeonSeed{static_cast<std::uint32_t>(first.value + index)};
}

std::vector<std::string> plannedFiles(const DungeonPlan& plan) {
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    for (const DungeonPlan::Room& room : plan.rooms) {
        if (seen.insert(room.file).second) files.push_back(room.file);
    }
    return files;
}
