#include "fixed/catalogue.h"

#include "dungeon/matrixCase.h"

namespace {

constexpr const char* kCatalogueFolder = "assets/mapData/maps/basicDongeon/";
constexpr const char* kStartRoomFile = "startRoom/StartLeft.json";
// Rooms with a single door (dead ends) get this file.
constexpr const char* kDeadEndFile = "middleRoom/HoleCross.json";

struct CatalogueRow {
    std::array<bool, 4> exits;  // up, right, down, left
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

}  // namespace

std::string cataloguePath(int roomType, const std::array<bool, 4>& exits) {
    const std::string folder = kCatalogueFolder;
    if (roomType == RoomType::Start) return folder + kStartRoomFile;
    for (const CatalogueRow& row : kCatalogue) {
        if (row.exits == exits) return folder + row.file;
    }
    return folder + kDeadEndFile;
}
