// The body the Tiled import targets share: a fuzzed map through the importer to its written room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the bytes as the map at mapPath (its extension chooses TMX or TMJ), builds its room and
// writes it; a refusal is an answer, any other exception or a written room the game refuses a finding.
void importFuzzedMap(const std::string& mapPath, const uint8_t* data, std::size_t size);
