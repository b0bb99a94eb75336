// Loading a generation's rooms with their layers filled ahead. Every room draws its layers' cells
// from the dungeon's one engine, in load order, which makes loading a chain; but a room made from a
// template whose sheets are all looked up draws a known number of outputs. So once the rooms before
// a run of such rooms have loaded, where each room of the run starts drawing is known, and the
// crew's threads draw the run's cells and look up their pictures while the loading thread takes the
// rooms in order, making only the pictures that were not known yet. The rooms, the pictures (their
// ids in the order they were made), the console lines and the engine afterwards are what loading the
// rooms one after the other gives.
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
    // The run stopped before its end, where a room drew more than it was known to draw or a fill
    // failed: the rooms from loadedTo on are left to load one by one, from the engine as it is.
    bool cut = false;
};

// Loads the run of planned rooms from `from` on whose templates Map::fillsAhead, where it is long
// enough to be worth the threads and the context's budgets hold it whole: `load(room, filled)` loads
// each of them, in order, from its filled layers. The context's engine is then where loading them
// one by one would leave it. Nothing is loaded without a crew of threads.
AheadRun loadRoomsAhead(const std::vector<DungeonPlan::Room>& rooms, std::size_t from, LoadContext& context,
                        WorkCrew& crew, const std::function<void(std::size_t, FilledLayers&)>& load);
