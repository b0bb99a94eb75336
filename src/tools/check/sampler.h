// Dungeons as the game would lay them out and furnish them from a configuration, without loading a
// room: which room file every cell gets, and how often each file shows up.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/sourceDocument.h"
#include "dungeon/roomSource.h"

struct SampledRoom {
    int x = 0;
    int y = 0;
    int roomType = 0;
    int mask = 0;
    std::string path;
};

struct SampledDungeon {
    unsigned seed = 0;  // the game shows this dungeon when started with this seed
    int width = 0;
    int height = 0;
    std::vector<SampledRoom> rooms;  // column by column, down each column, as the game loads them
    std::string layout;              // the grid as the game prints it
};

struct RoomShare {
    std::string path;
    int dungeons = 0;  // dungeons in which at least one cell gets this file
};

struct Sample {
    std::string failure;                   // why no dungeon can be built, empty when they were
    std::vector<SampledDungeon> dungeons;  // kept only where no one is handed each dungeon
    std::vector<RoomShare> shares;         // every file the configuration can give, most frequent first
};

// Why the configuration in `source` cannot be read as one ("the configuration file is a folder",
// "the configuration is not JSON: ..."), or nothing when it can.
std::optional<std::string> configurationProblem(const SourceDocument& source);

// Where the rooms of a configuration come from, as the checker reads it: the tables for one with
// room lists (cairnholt), the catalogue for one with size bounds only (cairnholt_fixed).
RoomSource roomSourceFor(const nlohmann::json& configuration);

// Builds `count` dungeons laid out as the game lays them out (planDungeon), the first with `seed`,
// each next one with the next seed: a file for every room by the configuration's read mode.
// Each dungeon is handed to `each` (with its number from 0) as soon as it is built and not kept, so
// that a long sample takes the memory of one dungeon; the failure, when there is one, comes before
// any dungeon.
Sample sampleDungeons(const std::string& configPath, int count, unsigned seed,
                      const std::function<void(const SampledDungeon&, int)>& each);
// The same with every dungeon kept in the sample.
Sample sampleDungeons(const std::string& configPath, int count, unsigned seed);
