// Dungeons as the game would lay them out and furnish them from a configuration, without loading a
// room: which room file every cell gets, and how often each file shows up.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SampledRoom {
    int x = 0;
    int y = 0;
    int roomType = 0;
    int mask = 0;
    std::string path;
};

struct SampledDungeon {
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

// Builds `count` dungeons one after another from one seed, with the game's laws of drawing: grid
// size, start cell, walk, doors, then a file for every room by the configuration's read mode.
// Each dungeon is handed to `each` (with its number from 0) as soon as it is built and not kept, so
// that a long sample takes the memory of one dungeon; the failure, when there is one, comes before
// any dungeon.
Sample sampleDungeons(const std::string& configPath, int count, unsigned seed,
                      const std::function<void(const SampledDungeon&, int)>& each);
// The same with every dungeon kept in the sample.
Sample sampleDungeons(const std::string& configPath, int count, unsigned seed);
