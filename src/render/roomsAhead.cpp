#include "render/roomsAhead.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// Runs of fewer rooms load one by one: waking the crew would cost more than it saves.
constexpr std::size_t kShortestRun = 32;
// Rooms filled by one thread in a row, from one copy of the engine.
constexpr std::size_t kGroupRooms = 8;

struct ReadyRoom {
    RoomTemplates::Entry* entry;
};

// The rooms of the run from `from` on, each with its template's entry.
struct ReadyRun {
    std::vector<const ReadyRoom*> rooms;
    std::unordered_map<std::string_view, ReadyRoom> entries;  // by room file
    std::size_t blockedAt = 0;
};

ReadyRun readyRun(const std::vector<DungeonPlan::Room>& rooms, std::size_t from, RoomTemplates& templates) {
    ReadyRun run;
    run.blockedAt = rooms.size();
    for (std::size_t room = from; room < rooms.size(); ++room) {
        const std::string& file = rooms[room].file;
        auto found = run.entries.find(file);
        if (found == run.entries.end()) {
            RoomTemplates::Entry* entry = templates.find(file);
            if (entry == nullptr || !Map::fillsAhead(*entry)) {
                run.blockedAt = room;
                break;
            }
            found = run.entries.emplace(file, ReadyRoom{entry}).first;
        }
        run.rooms.push_back(&found->second);
    }
    return run;
}

// Whether the budgets hold every room of the run whole, with a new picture for every cell and whole
// sheet of theirs not shown yet.
bool budgetsHold(const ReadyRun& run, const BuildBudget& budget) {
    std::size_t tiles = 0;
    std::size_t layers = 0;
    std::size_t roomLayers = 0;
    for (const ReadyRoom* room : run.rooms) {
        const RoomTemplate& made = *room->entry->room;
        tiles += made.buildOrder.size();
        layers += made.layers.size();
        roomLayers = std::max(roomLayers, made.layers.size());
    }
    std::size_t textures = 0;
    std::unordered_set<const RoomTemplates::Sheet*> sheets;
    for (const auto& [file, ready] : run.entries) {
        for (const RoomTemplates::Sheet* sheet : ready.entry->sheets) {
            if (!sheets.insert(sheet).second) continue;
            textures += static_cast<std::size_t>(std::count(sheet->cells.begin(), sheet->cells.end(), 0u));
            textures += sheet->whole == 0 ? 1 : 0;
        }
    }
    return budget.holds(tiles, layers, roomLayers, textures);
}

}  // namespace

AheadRun loadRoomsAhead(const std::vector<DungeonPlan::Room>& planned, std::size_t from, LoadContext& context,
                        WorkCrew& crew, const std::function<void(std::size_t, FilledLayers&)>& load) {
    if (crew.size() == 0 || planned.size() - from < kShortestRun) return AheadRun{from, planned.size(), false};
    ReadyRun run = readyRun(planned, from, context.templates);
    AheadRun result{from, run.blockedAt, false};
    const std::size_t count = run.rooms.size();
    if (count < kShortestRun || !budgetsHold(run, context.budget)) return result;

    // Every room draws its cells from where it sits, so groups of rooms fill on any thread.
    const std::size_t groups = (count + kGroupRooms - 1) / kGroupRooms;
    const auto roomsOf = [count](std::size_t group) {
        return std::pair(group * kGroupRooms, std::min(count, (group + 1) * kGroupRooms));
    };
    std::vector<FilledLayers> filled(count);
    std::vector<char> failed(groups, 0);
    // Copied: the loads the calling thread makes meanwhile set the context's room.
    const DungeonSeed seed = context.room.seed;
    const auto fill = [&](std::size_t group) {
        try {
            const auto [first, end] = roomsOf(group);
            for (std::size_t room = first; room < end; ++room) {
                const GridPosition cell = planned[from + room].cell;
                Map::fillLayers(*run.rooms[room]->entry, RoomOrigin{seed, cell.x, cell.y}, filled[room]);
            }
        } catch (...) {
            failed[group] = 1;
        }
    };
    const auto take = [&](std::size_t group) {
        if (failed[group] != 0) {
            // The group's rooms and those after them load one by one.
            result.cut = true;
            return false;
        }
        const auto [first, end] = roomsOf(group);
        for (std::size_t room = first; room < end; ++room) {
            load(from + room, filled[room]);
            result.loadedTo = from + room + 1;
        }
        return true;
    };
    // Filled on the crew's threads and this one, then taken in order on this one.
    crew.parallelFor(groups, fill);
    for (std::size_t group = 0; group < groups; ++group) {
        if (!take(group)) break;
    }
    return result;
}
