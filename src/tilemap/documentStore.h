// Room map documents parsed during one generation, so that a room file chosen for several rooms is
// read and parsed once, however many rooms use it. Parsing has no side effect of its own (no log line,
// no random draw), so a kept document loads exactly as the file would.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "tilemap/mapFile.h"

class DocumentStore {
public:
    // The document in the file at path, parsed as the loader parses a room file. A file that cannot
    // be parsed raises the parse error and is not kept, so every later request reads it again and
    // fails the same way. Reads past the byte budget of a generation (kMaxRoomBytesPerGeneration)
    // since the last release raise std::length_error naming it. Valid until the next release.
    const nlohmann::json& document(const std::string& path);
    // Frees every kept document, and gives the byte budget back.
    void release();

    // The bytes of room files one generation may read (kMaxRoomBytesPerGeneration unless set);
    // releases what is held.
    void setByteBudget(std::size_t bytes) {
        byteBudget = bytes;
        release();
    }

    // File parses since construction, failed ones included.
    std::size_t parseCount() const { return parses; }
    // Documents kept now.
    std::size_t heldDocuments() const { return documents.size(); }

private:
    std::size_t parses = 0;
    std::size_t byteBudget = mapFile::kMaxRoomBytesPerGeneration;
    // Bytes of room files that may still be read until the next release.
    std::size_t bytesLeft = mapFile::kMaxRoomBytesPerGeneration;
    std::unordered_map<std::string, nlohmann::json> documents;
};
