#include "tilemap/documentStore.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "core/jsonRead.h"
#include "tilemap/mapFile.h"

const nlohmann::json& DocumentStore::document(const std::string& path) {
    if (const auto known = documents.find(path); known != documents.end()) return known->second;
    ++parses;
    std::string text;
    if (const std::optional<dataFile::Problem> problem =
            dataFile::readAll(path, text, mapFile::kMaxRoomFileBytes, "a room file")) {
        throw std::runtime_error(dataFile::cannotOpen(path, *problem));
    }
    // A file that fails to parse is read again when it is asked for again, and counts again.
    if (text.size() > bytesLeft) {
        throw std::length_error(path + " is not read: the room files of this dungeon have used up their budget of " +
                                std::to_string(byteBudget) + " bytes");
    }
    bytesLeft -= text.size();
    nlohmann::json parsed = jsonRead::parseText(text);
    return documents.emplace(path, std::move(parsed)).first->second;
}

void DocumentStore::release() {
    bytesLeft = byteBudget;
    documents.clear();
}
