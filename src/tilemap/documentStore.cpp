#include "tilemap/documentStore.h"

#include <utility>

#include "core/jsonRead.h"

const nlohmann::json& DocumentStore::document(const std::string& path) {
    if (const auto known = documents.find(path); known != documents.end()) return known->second;
    ++parses;
    nlohmann::json parsed = jsonRead::readFile(path);
    return documents.emplace(path, std::move(parsed)).first->second;
}

void DocumentStore::release() {
    documents.clear();
}
