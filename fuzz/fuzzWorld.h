// What the fuzz targets share: a hidden window for the graphics context, and a scratch folder
// holding a tiny world of sheets and room files that the fuzzed inputs can name by relative path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/mapManager.h"

namespace fuzzWorld {

// Opens the hidden window once, writes the world into a fresh scratch folder and makes that the
// working directory. Exits with a message when no display can be opened.
void enter();

// Writes the fuzzed bytes into the file at a path relative to the scratch folder.
void writeInput(const std::string& relativePath, const uint8_t* data, std::size_t size);

// Aborts with the message when a property of the loaders does not hold, so that libFuzzer keeps
// the input as a crash.
void require(bool holds, const char* message);

// What every load must leave, whatever the file held: one start line and exactly one outcome
// line for it, and tiles whose layer lists agree.
void checkLoadedRoom(const Map& room, const std::string& console, const std::string& path);

// Builds a dungeon from the bytes as its configuration file, with the rooms from the given source,
// checks it with checkDungeon and draws one frame of it.
void generateFrom(RoomSource source, const std::string& configPath, const uint8_t* data, std::size_t size);

// What every generation must leave: a slot for every cell, and once a start cell was chosen, one
// start and one end room, the start room current and opaque, and every door matched on both sides.
void checkDungeon(const MapManager& manager);

}  // namespace fuzzWorld
