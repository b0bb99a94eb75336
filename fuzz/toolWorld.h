// What the fuzz targets of the two authoring tools share: a scratch folder holding the Tiled
// fixtures and a link to the shipped assets, so that fuzzed maps, configurations and rooms can name
// real tilesets, images, rooms and sheets by relative path. No window: the tools need none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace toolWorld {

// Makes the scratch folder once and makes it the working directory.
void enter();

// Writes the fuzzed bytes into the file at a path relative to the scratch folder.
void writeInput(const std::string& relativePath, const uint8_t* data, std::size_t size);

// Removes a folder the last input wrote into, so that the scratch folder does not grow.
void clear(const std::string& relativePath);

// Aborts with the message when a property does not hold, so that libFuzzer keeps the input.
void require(bool holds, const char* message);

}  // namespace toolWorld
