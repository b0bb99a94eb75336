// Checks one dungeon configuration as the program that reads it would: one with room lists as
// cairnholt's weighted tables, one with only size bounds as cairnholt_fixed's catalogue.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/finding.h"
#include "dungeon/layout.h"
#include "dungeon/matrixCase.h"
#include "dungeon/roomSource.h"

// Rooms of one kind and door mask, as the coverage table shows them.
struct CoverageCell {
    int entries = 0;
    float weight = 0.0f;  // sum of the entries' weights (tables)
    std::string file;     // the catalogue's file (catalogue)
    bool asked = false;   // some grid the bounds allow gives a room of this kind these doors
    bool broken = false;  // it has rooms, but none of their files loads
};

// Indexed by room type (start, middle, end), then door mask.
using Coverage = std::array<std::array<CoverageCell, kMaskCount>, kRoomKindCount>;

// A room file the configuration lists for a room kind and door mask, with its weight there (1 for
// the catalogue's).
struct ListedRoom {
    int kind = 0;
    int mask = 0;
    std::string path;
    float weight = 1.0f;
};

struct ConfigReport {
    std::string path;
    RoomSource::Kind mode = RoomSource::Tables;
    bool readable = false;    // the configuration parsed as a JSON object
    bool isRoomFile = false;  // a room file was given in its place
    std::optional<SizeBounds> bounds;
    Coverage coverage{};
    std::vector<ListedRoom> rooms;  // in the order listed
    int roomFiles = 0;
    int sheets = 0;
    std::vector<std::string> filesRead;  // the configuration, its room files and their sheets
    Findings findings;

    int count(Severity severity) const;
    // 2 when the configuration cannot be read, 1 when any finding is an error, 0 otherwise.
    int exitStatus() const;
};

class SourceDocument;
class WorkCrew;

// The room files are checked on the crew's threads (without one, on the calling thread); the report
// is the same whatever the number of threads.
ConfigReport checkConfiguration(const std::string& path);
ConfigReport checkConfiguration(const std::string& path, WorkCrew& crew);
// The same with the configuration already read from `path` (by readConfigurationDocument).
ConfigReport checkConfiguration(const std::string& path, const SourceDocument& source, WorkCrew& crew);

// For each room type, the door masks some grid within the bounds can give a room of that type: a
// start room lies on the border. Without bounds, every mask a room of that type could have at all.
std::array<std::array<bool, kMaskCount>, kRoomKindCount> askedMasks(const std::optional<SizeBounds>& bounds);

// A room file rather than a configuration: room keys and none of a configuration's.
bool isRoomDocument(const nlohmann::json& document);
