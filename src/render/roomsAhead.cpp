#include "render/roomsAhead.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/orderedWork.h"

namespace {

// Runs of fewer rooms load one by one: waking the crew would cost more than it saves.
constexpr std::size_t kShortestRun = 32;
// Rooms filled by one thread in a row, from one copy of the engine.
constexpr std::size_t kGroupRooms = 8;

struct ReadyRoom {
    RoomTemplates::Entry* entry;
    std::uint64_t draws;  // the engine outputs a room made from it draws (once the run is taken)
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
            found = run.entries.emplace(file, ReadyRoom{entry, 0}).first;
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
    RandomEngine* const engine = context.cells;
    if (crew.size() == 0 || engine == nullptr || planned.size() - from < kShortestRun) {
        return AheadRun{from, planned.size(), false};
    }
    ReadyRun run = readyRun(planned, from, context.templates);
    AheadRun result{from, run.blockedAt, false};
    const std::size_t count = run.rooms.size();
    if (count < kShortestRun || !budgetsHold(run, context.budget)) return result;
    for (auto& [file, ready] : run.entries) ready.draws = Map::drawsOf(*ready.entry);

    // Each group of consecutive rooms draws from where the groups before it leave the engine:
    // starts[group], and starts[groups] where the last one leaves it. A room draws its known number
    // of outputs unless an output that would favour some cells is drawn again; that moves every
    // later group, which then loads one room after the other instead.
    const std::size_t groups = (count + kGroupRooms - 1) / kGroupRooms;
    const auto roomsOf = [count](std::size_t group) {
        return std::pair(group * kGroupRooms, std::min(count, (group + 1) * kGroupRooms));
    };
    std::vector<RandomEngine> starts(groups + 1, *engine);
    std::vector<FilledLayers> filled(count);
    struct Group {
        std::optional<RandomEngine> end;  // where the group's fill left the engine
        bool failed = false;
    };
    std::vector<Group> results(groups);
    const auto prepare = [&](std::size_t group) {
        starts[group] = *engine;
        const auto [first, end] = roomsOf(group);
        for (std::size_t room = first; room < end; ++room) engine->discard(run.rooms[room]->draws);
        if (group + 1 == groups) starts[groups] = *engine;
    };
    const auto fill = [&](std::size_t group) {
        try {
            RandomEngine cells = starts[group];
            const auto [first, end] = roomsOf(group);
            for (std::size_t room = first; room < end; ++room) {
                Map::fillLayers(*run.rooms[room]->entry, cells, filled[room]);
            }
            results[group].end.emplace(cells);
        } catch (...) {
            results[group].failed = true;
        }
    };
    const auto take = [&](std::size_t group) {
        const Group& done = results[group];
        if (done.failed) {
            // The group's rooms and those after them load one by one, from where the group starts.
            *engine = starts[group];
            result.cut = true;
            return false;
        }
        const auto [first, end] = roomsOf(group);
        for (std::size_t room = first; room < end; ++room) {
            load(from + room, filled[room]);
            result.loadedTo = from + room + 1;
        }
        if (*done.end == starts[group + 1]) return true;
        *engine = *done.end;
        result.cut = true;
        return false;
    };
    workInOrder(groups, &crew, prepare, fill, take);
    return result;
}
