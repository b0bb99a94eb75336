#include "dungeon/roomSource.h"

namespace {

constexpr const char* kStartRoomFile = "startRoom/StartLeft.json";
// Rooms with a single door (dead ends) get this file.
constexpr const char* kDeadEndFile = "middleRoom/HoleCross.json";

struct CatalogueRow {
    Exits exits;  // up, right, down, left
    const char* file;
};

// Tested in this order; each row names one exact combination of the four exits.
constexpr CatalogueRow kCatalogue[] = {
    {{true, true, true, true}, "middleRoom/ClassicRoom.json"},
    {{true, true, false, true}, "middleRoom/InterLUR.json"},
    {{true, false, true, true}, "middleRoom/InterDLU.json"},
    {{false, true, true, true}, "middleRoom/InterRDL.json"},
    {{true, true, true, false}, "middleRoom/InterURD.json"},
    {{true, false, true, false}, "middleRoom/VerticalCorridor.json"},
    {{false, true, false, true}, "middleRoom/HorizontalCorridor.json"},
    {{false, false, true, true}, "middleRoom/CornerDL.json"},
    {{false, true, true, false}, "middleRoom/CornerDR.json"},
    {{true, false, false, true}, "middleRoom/CornerUL.json"},
    {{true, true, false, false}, "middleRoom/CornerUR.json"},
};

// The table of a room kind: start and middle rooms their own, every other kind the end rooms'.
std::size_t tableOf(RoomKind kind) {
    if (kind == RoomKind::Start || kind == RoomKind::Middle) return kindIndex(kind);
    return kindIndex(RoomKind::End);
}

}  // namespace

void RoomSource::readTables(const nlohmann::json& document) {
    // Each generation reads its tables from the configuration as it is now, and from nothing else.
    tables = {};
    if (sourceKind != Tables) return;
    for (int kind = 0; kind < kRoomKindCount; ++kind) fillRoomTable(document, kRoomListKeys[kind], tables[kind]);
}

std::string RoomSource::pathFor(const MatrixCase& cell, RandomEngine& engine) const {
    if (sourceKind == Catalogue) return cataloguePath(cell.roomType, cell.exits);
    return getRandomRoomPath(tables[tableOf(cell.roomType)][exitMask(cell.exits)], engine);
}

std::string cataloguePath(RoomKind kind, const Exits& exits) {
    const std::string folder = kCatalogueFolder;
    if (kind == RoomKind::Start) return folder + kStartRoomFile;
    for (const CatalogueRow& row : kCatalogue) {
        if (row.exits == exits) return folder + row.file;
    }
    return folder + kDeadEndFile;
}

std::vector<std::string> catalogueFiles() {
    const std::string folder = kCatalogueFolder;
    std::vector<std::string> files{folder + kStartRoomFile};
    for (const CatalogueRow& row : kCatalogue) files.push_back(folder + row.file);
    files.push_back(folder + kDeadEndFile);
    return files;
}
