/*
 * Builds the dungeons that benchmarks measure and turns the recorded timings into printed ratios.
 * A snake grid is handed to the manager directly, skipping its generator, while the real dungeon
 * goes through the generator with a temporary configuration file. During a run the reporter stores
 * times and counters under benchmark names. Once the run ends, those names link each goal to its
 * samples, so a goal's strings must match the registered names exactly.
 */
#include "benchSupport.h"

#include <unistd.h>
#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <raylib.h>
#include <nlohmann/json.hpp>

#include "camera/camManager.h"
#include "core/random.h"
#include "dungeon/layout.h"
#include "dungeon/roomTables.h"

void openBenchWindow() {
    // Set before the window opens, so that the messages of opening it are silenced too.
    SetTraceLogLevel(LOG_NONE);
    InitWindow(CamManager::kWindowWidth, CamManager::kWindowHeight, "Cairnholt benchmark");
}

// --- Dungeons ---

Grid snakeGrid(int width, int height, int rooms) {
    Grid grid(width, height);
    std::vector<GridPosition> path;
    for (int y = 0; y < height; ++y) {
        // With width 3, row 0 gives x = 0, 1, 2 and row 1 gives 2, 1, 0, so consecutive cells
        // always touch, across rows as well.
        for (int step = 0; step < width; ++step) path.push_back(GridPosition{y % 2 == 0 ? step : width - 1 - step, y});
    }
    path.resize(std::min<std::size_t>(path.size(), static_cast<std::size_t>(rooms)));
    for (std::size_t i = 0; i < path.size(); ++i) {
        MatrixCase& cell = grid.at(path[i]);
        // The start test comes first: a path of one room is a start room with no end room.
        cell.roomType = i == 0 ? RoomKind::Start : i + 1 == path.size() ? RoomKind::End : RoomKind::Middle;
        if (i + 1 == path.size()) break;
        const GridPosition next = path[i + 1];
        const Side side = sideToward(path[i], next).value();
        cell.exits[side] = true;
        grid.at(next).exits[oppositeSide(side)] = true;
    }
    return grid;
}

void loadDungeon(MapManager& manager, const Grid& grid, unsigned seed) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    manager.unloadDungeon();
    std::ifstream file(kShippedConfig);
    const nlohmann::json document = nlohmann::json::parse(file);
    manager.roomSource.readTables(document);
    manager.matrix = grid;
    manager.maps.assign(static_cast<std::size_t>(grid.cellCount()), Map());
    // Fresh engines before planning and instantiating make a reload with the same seed start from
    // the same random state.
    manager.engines = DungeonEngines(DungeonSeed{seed});
    manager.planRooms();
    manager.instantiateRooms();
}

RealConfiguration::RealConfiguration()
    : path((std::filesystem::temp_directory_path() / ("cairnholt-bench-2020-" + std::to_string(getpid()) + ".json"))
               .string()) {
    std::ifstream shipped(kShippedConfig);
    nlohmann::json config;
    shipped >> config;
    config["minSize"] = kRealSide;
    config["maxSize"] = kRealSide;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anyone reads it.
    std::ofstream(path) << config.dump();
}

RealConfiguration::~RealConfiguration() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void loadRealDungeon(MapManager& manager) {
    const RealConfiguration config;
    manager.generateDungeon(config.path, DungeonSeed{kRealSeed});
}

// --- Goals ---

namespace {

// Keeps the time per iteration of every repetition, by benchmark name, besides printing as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates such as means would otherwise count as extra repetitions.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // The function name lacks suffixes such as the one a fixed iteration count adds, so
            // goals can use the name as registered.
            times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            for (const auto& [counter, value] : run.counters) {
                times[run.run_name.function_name + "." + counter].push_back(value.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> times;
};

// Needs at least one value; 1, 2, 3, 4 gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

int runBenchmarks(int argc, char** argv, const std::vector<Goal>& figures, const std::vector<Goal>& goals) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;  // plain text: the goal lines are read by scripts
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int status = 0;
    std::vector<std::pair<const char*, const Goal*>> lines;
    for (const Goal& figure : figures) lines.emplace_back("ratio", &figure);
    for (const Goal& goal : goals) lines.emplace_back("goal", &goal);
    for (const auto& [kind, goalOf] : lines) {
        const Goal& goal = *goalOf;
        const std::vector<std::string> names = goal.worstOf.empty() ? std::vector{goal.measured} : goal.worstOf;
        // Looking up an unknown name inserts an empty list, and map insertions leave this
        // reference valid.
        const std::vector<double>& floor = reporter.times[goal.floor];
        double worst = 0.0;
        std::string missing;
        bool anyRun = false;
        for (const std::string& name : names) {
            const std::vector<double>& measured = reporter.times[name];
            anyRun = anyRun || !measured.empty();
            // Repetitions are paired by index and a surplus is dropped: times 12, 10, 9 over
            // floors 4, 5, 3 give ratios 3, 2, 3, median 3.
            const std::size_t pairs = std::min(measured.size(), floor.size());
            if (pairs == 0) {
                missing = name;
                continue;
            }
            std::vector<double> ratios;
            for (std::size_t i = 0; i < pairs; ++i) ratios.push_back(measured[i] / floor[i]);
            worst = std::max(worst, median(ratios));
        }
        if (!anyRun) continue;  // left out by a filter (scripts/bench reports a goal missing)
        // One benchmark without a pair fails the whole line, even if others of its group ran,
        // since the worst ratio could be the absent one.
        if (!missing.empty()) {
            std::printf("%s %s: no runs of %s and %s\n", kind, goal.name.c_str(), missing.c_str(), goal.floor.c_str());
            status = 1;
            continue;
        }
        std::printf("%s %s: %.2f\n", kind, goal.name.c_str(), worst);
    }
    std::fflush(stdout);
    return status;
}
