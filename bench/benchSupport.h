// Shared by the benchmarks: a window for the graphics context, dungeons of a fixed number of rooms
// built from the shipped room files, a silenced console, and the goal lines that compare a measured
// benchmark with its floor, repetition by repetition, in the same run.
#pragma once

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/dataPaths.h"
#include "render/mapManager.h"
#include "support/testSupport.h"

inline constexpr const char* kShippedConfig = kMainConfigPath;

// Opens the 1080 x 720 window the programs use, with the graphics library's log off.
void openBenchWindow();

// A grid of width x height cells of which the first `rooms`, taken as a snake (row 0 left to right,
// row 1 right to left, ...), are rooms joined to their neighbours along it: the start room first,
// the end room last, middle rooms between.
Grid snakeGrid(int width, int height, int rooms);

// Fills the manager's tables from the shipped configuration and loads a room into every room cell of
// the grid, replaying the same random draws for the same seed.
void loadDungeon(MapManager& manager, const Grid& grid, unsigned seed);

// The real dungeon the benchmarks set beside the snakes: seed 2020 of the shipped configuration on a
// 64 x 64 grid (427 rooms; the random walk reaches no more over thousands of seeds).
inline constexpr unsigned kRealSeed = 2020;
inline constexpr int kRealSide = 64;

// The shipped configuration with both grid sides 64, written to a file of its own for the object's
// lifetime.
class RealConfiguration {
public:
    RealConfiguration();
    ~RealConfiguration();
    RealConfiguration(const RealConfiguration&) = delete;
    RealConfiguration& operator=(const RealConfiguration&) = delete;
    const std::string path;
};

// Generates the real dungeon into the manager, as Shift+R does.
void loadRealDungeon(MapManager& manager);

// One comparison: the median over the repetitions of measured time / floor time.
// `measured` and `floor` name a benchmark (its time per iteration) or one of its counters
// (`benchmark.counter`, read in the benchmarks' time unit). With `worstOf` set, the line is the
// largest of the median ratios of those benchmarks against the floor, and `measured` is unused.
struct Goal {
    std::string name;
    std::string measured;
    std::string floor;
    std::vector<std::string> worstOf = {};
};

// Runs the registered benchmarks with the console reporter, then prints the median ratio of each
// figure as `ratio <name>: <ratio>` and of each goal as `goal <name>: <ratio>`, goals last.
// Returns the process's exit status.
int runBenchmarks(int argc, char** argv, const std::vector<Goal>& figures, const std::vector<Goal>& goals);
