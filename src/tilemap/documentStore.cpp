#include "tilemap/documentStore.h"

#include <utility>

#include "core/jsonRead.h"
#include "tilemap/mapFile.h"

const nlohmann::json& DocumentStore::document(const std::string& path) {
    if (keepParsed) {
        if (const auto known = documents.find(path); known != documents.end()) return known->second;
    }
    ++parses;
    nlohmann::json parsed = jsonRead::readFile(path, mapFile::kMaxRoomFileBytes, "a room file");
    if (!keepParsed) {
        latest = std::move(parsed);
        return latest;
    }
    return documents.emplace(path, std::move(parsed)).first->second;
}

void DocumentStore::release() {
    documents.clear();
    latest = nullptr;
}
