// Loading a generation's rooms with their layers filled ahead. Every room draws its layers' cells
// from where it sits, so for a run of rooms made from templates whose sheets are all looked up, the
// crew's threads and the loading thread draw the run's cells and look up their pictures, and the
// loading thread then takes the rooms in order, making only the pictures that were not known yet. The rooms, the
// pictures (their ids in the order they were made) and the console lines are what loading the rooms one after the other
// gives.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "core/workCrew.h"
#include "dungeon/dungeonPlan.h"
#include "render/loadContext.h"
#include "render/map.h"

// What loadRoomsAhead did from its first room on: it loaded the rooms before loadedTo (none where
// loadedTo is that first room), and the run of ready rooms ended at blockedAt (the number of rooms
// where it went to the end). No later run can start before the room at blockedAt has loaded.
struct AheadRun {
    std::size_t loadedTo = 0;
    std::size_t blockedAt = 0;
    // The run stopped before its end, where a fill failed: the rooms from loadedTo on are left to
    // load one by one.
    bool cut = false;
};

// Loads the run of planned rooms from `from` on whose templates Map::fillsAhead, where it is long
// enough to be worth the threads and the context's budgets hold it whole: `load(room, filled)` loads
// each of them, in order, from its filled layers, drawn for the dungeon of context.room's seed.
// Nothing is loaded without a crew of threads.
AheadRun loadRoomsAhead(const std::vector<DungeonPlan::Room>& rooms, std::size_t from, LoadContext& context,
                        WorkCrew& crew, const std::function<void(std::size_t, FilledLayers&)>& load);
