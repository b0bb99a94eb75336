// Where the room file of each room cell comes from: the configuration's weighted tables (cairnholt),
// or the built-in catalogue, one file per room kind and exact set of doors (cairnholt_fixed, whose
// configuration holds only size bounds).
#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/dataPaths.h"
#include "core/random.h"
#include "dungeon/matrixCase.h"
#include "dungeon/roomTables.h"

class RoomSource {
public:
    enum Kind { Tables, Catalogue };

    // Implicit, so that a kind stands wherever a source is asked for: RoomSource::Catalogue.
    RoomSource(Kind kind = Tables) : sourceKind(kind) {}  // NOLINT(google-explicit-constructor)
    Kind kind() const { return sourceKind; }

    // Empties the tables; then, for the tables source, fills them from the configuration's three
    // room lists in order, raising as fillRoomTable does (what was read before the failure stays).
    // The catalogue reads nothing from the configuration.
    void readTables(const nlohmann::json& document);

    // The room file of a room cell. From the tables: drawn by weight from the list of the cell's
    // kind and door mask, with one draw from `engine` (kErrorRoomPath for an empty list). From the
    // catalogue: cataloguePath, with no draw.
    std::string pathFor(const MatrixCase& cell, RandomEngine& engine) const;

    // The table of each room kind, by kindIndex; always empty for the catalogue.
    std::array<RoomTable, kRoomKindCount> tables;

private:
    Kind sourceKind;
};

// The start room's file whatever its doors; for middle and end rooms the file of the row that
// matches all four exits exactly, and the dead-end file for every other combination.
std::string cataloguePath(RoomKind kind, const Exits& exits);
// Every file the catalogue can give, each once.
std::vector<std::string> catalogueFiles();
