#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include <raylib.h>

#include "check/checker.h"
#include "check/configCheck.h"
#include "check/keyCheck.h"
#include "core/colorTerm.h"
#include "support/testSupport.h"

using nlohmann::json;

namespace {

constexpr int kTile = 16;
constexpr const char* kLists[] = {"startRooms", "middleRooms", "endRooms"};

// A 3 × 3 room of 16-pixel tiles with one door tile in the middle of each open side.
json roomWithDoors(int mask, const std::string& sheet) {
    auto door = [&](int column, int exit) {
        return json{{"tile", column}, {"sprites", {sheet}}, {"properties", {{"exit", exit}}}};
    };
    json rows = json::array({json::array(), json::array(), json::array()});
    if (mask & 1) rows[0].push_back(door(1, 0));
    if (mask & 8) rows[1].push_back(door(0, 3));
    if (mask & 2) rows[1].push_back(door(2, 1));
    if (mask & 4) rows[2].push_back(door(1, 2));
    return {{"size", {3, 3}}, {"sizeTile", {kTile, kTile}}, {"defaultTexture", sheet}, {"rows", rows}};
}

// A configuration for cairnholt that covers every kind and door mask a 3 × 3 grid asks for, with
// rooms whose door tiles match their exits: the checker finds nothing in it until a case breaks it.
struct TablesFixture {
    TablesFixture() {
        SetTraceLogLevel(LOG_NONE);
        sheet = dir.sheet("sheets/floor.png", 32, 16);
        config = {{"minSize", 3}, {"maxSize", 3}};
        for (int kind = 0; kind < 3; ++kind) {
            config[kLists[kind]] = json::array();
            // A start room lies on the border, so never has four doors.
            for (int mask = 1; mask < (kind == 0 ? 15 : 16); ++mask) {
                const std::string path = roomPath(kind, mask);
                rooms[path] = roomWithDoors(mask, sheet);
                config[kLists[kind]].push_back(
                    {{"path", path},
                     {"exits", {mask & 1 ? 1 : 0, mask & 2 ? 1 : 0, mask & 4 ? 1 : 0, mask & 8 ? 1 : 0}},
                     {"rarety", 1}});
            }
        }
    }

    std::string roomPath(int kind, int mask) const {
        return dir.path(std::string("rooms/") + kLists[kind] + "_" + std::to_string(mask) + ".json");
    }
    json& room(int kind, int mask) { return rooms.at(roomPath(kind, mask)); }
    // The configuration entry of a kind's room with these doors (its position in the list).
    json& entry(int kind, int mask) { return config[kLists[kind]][mask - 1]; }

    std::string write() const {
        for (const auto& [path, document] : rooms) {
            dir.write(std::filesystem::path(path).lexically_relative(dir.root).string(), document.dump());
        }
        return dir.write("config.json", config.dump(2));
    }

    TempDir dir;
    std::string sheet;
    json config;
    std::map<std::string, json> rooms;
};

bool hasFinding(const ConfigReport& report, Severity severity, const std::string& subject,
                const std::string& message) {
    for (const Finding& finding : report.findings) {
        if (finding.severity == severity && finding.subject.find(subject) != std::string::npos &&
            finding.message.find(message) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string listFindings(const ConfigReport& report) {
    std::string text;
    for (const Finding& finding : report.findings) {
        text += (finding.severity == Severity::Error ? "error   " : "warning ") + finding.subject + ": " +
                finding.message + "\n";
    }
    return text;
}

// One fault put into otherwise sound data, and the finding that must name it.
struct BrokenCase {
    const char* fault;
    std::function<void(TablesFixture&)> breakData;
    Severity severity;
    std::string subject;  // part of the finding's subject
    std::string message;  // part of its message
    int findings;         // findings in all, or -1 where the fault has knock-on findings of its own
};

// A tile entry of the fixture's sheet at a column of a row.
json tileAt(const TablesFixture& data, int column, json properties = nullptr) {
    json tile = {{"tile", column}, {"sprites", {data.sheet}}};
    if (!properties.is_null()) tile["properties"] = properties;
    return tile;
}

// Middle room 6 (doors right and down) with a 32 × 32 sheet laid whole from `anchorColumn` of row 0
// over the 2 × 2 tiles from there; the tiles it covers hold no layer.
void decorate(TablesFixture& data, int anchorColumn, bool raw = true) {
    const std::string big = data.dir.sheet("sheets/big.png", 32, 32);
    json anchor = {{"tile", anchorColumn}, {"sprites", {big}}};
    if (raw) anchor["properties"] = {{"loadRawImage", 0}};
    const json empty = json::array();
    json& rows = data.room(1, 6)["rows"];
    rows[0] = json::array({anchor, {{"tile", anchorColumn + 1}, {"sprites", empty}}});
    rows[1] = json::array(
        {{{"tile", anchorColumn}, {"sprites", empty}}, {{"tile", anchorColumn + 1}, {"sprites", empty}}});
    if (anchorColumn + 1 < 2) rows[1].push_back(tileAt(data, 2, {{"exit", 1}}));
}

}  // namespace

TEST(RoomDataChecker, SoundTablesGiveNoFindingAndCoverEveryAskedCell) {
    TablesFixture data;
    const ConfigReport report = checkConfiguration(data.write());
    EXPECT_TRUE(report.findings.empty()) << listFindings(report);
    EXPECT_EQ(report.mode, ReadMode::Tables);
    EXPECT_EQ(report.exitStatus(), 0);
    EXPECT_EQ(report.roomFiles, 14 + 15 + 15);
    EXPECT_EQ(report.sheets, 2);  // the floor and the missing image
    EXPECT_EQ(report.coverage[1][5].entries, 1);
    EXPECT_EQ(report.coverage[1][5].weight, 1.0f);
    EXPECT_FALSE(report.coverage[0][15].asked);
    EXPECT_TRUE(report.coverage[2][15].asked);
}

TEST(RoomDataChecker, NamesEachFaultOfABrokenDataSet) {
    const std::vector<BrokenCase> cases = {
        // Room files.
        {"entry names a file that does not exist",
         [](TablesFixture& d) { d.entry(1, 5)["path"] = d.dir.path("rooms/absent.json"); }, Severity::Error,
         "absent.json", "room file does not exist", 1},
        {"room file is not JSON",
         [](TablesFixture& d) {
             d.dir.write("rooms/broken.json", "{\"size\": [3, 3],");
             d.entry(1, 5)["path"] = d.dir.path("rooms/broken.json");
         },
         Severity::Error, "broken.json", "room file cannot be loaded: [json.exception.parse_error", 1},
        {"room file lacks \"sizeTile\"", [](TablesFixture& d) { d.room(1, 5).erase("sizeTile"); },
         Severity::Error, "middleRooms_5.json",
         "room file cannot be loaded (\"sizeTile\" is missing): [json.exception.type_error", 1},
        {"tile entry lacks \"sprites\"",
         [](TablesFixture& d) {
             d.room(1, 5)["rows"][1] = json::array({{{"tile", 0}}});
         },
         Severity::Error, "middleRooms_5.json", "cannot be loaded", 1},
        {"room of another pixel size",
         [](TablesFixture& d) {
             d.room(2, 9)["sizeTile"] = {8, 8};
         },
         Severity::Error, "endRooms_9.json", "is 24 × 24 pixels where 43 of the rooms are 48 × 48", 1},
        // Doors.
        {"door tile missing on a side its exits open",
         [](TablesFixture& d) { d.room(1, 5)["rows"][2] = json::array(); }, Severity::Error,
         "\"middleRooms\"[4]", "its door tiles open up, but its \"exits\" open up and down", 1},
        {"door tile on a side its exits close",
         [](TablesFixture& d) {
             d.room(0, 1)["rows"][1] = json::array({tileAt(d, 2, {{"exit", 1}})});
         },
         Severity::Error, "\"startRooms\"[0]", "its door tiles open up and right, but its \"exits\" open up",
         1},
        {"exits say another mask than the file's doors",
         [](TablesFixture& d) {
             d.entry(1, 3)["exits"] = {1, 0, 0, 1};
         },
         Severity::Error, "middleRooms_3.json",
         "its door tiles open up and right, but its \"exits\" open up and left", -1},
        {"door tile with an exit outside 0 to 3",
         [](TablesFixture& d) {
             d.room(1, 15)["rows"][0].push_back(tileAt(d, 2, {{"exit", 7}}));
         },
         Severity::Error, "middleRooms_15.json",
         "\"exit\" is not 0 to 3 (up, right, down, left), so the tile is no door: row 0 column 2", 1},
        // Sheets.
        {"sprite sheet missing",
         [](TablesFixture& d) {
             d.room(1, 5)["rows"][1] = json::array({{{"tile", 1}, {"sprites", {d.dir.path("gone.png")}}}});
         },
         Severity::Error, "gone.png", "sprite sheet cannot be read: 1 layer in room middleRooms_5.json shows",
         1},
        {"default sheet missing",
         [](TablesFixture& d) { d.room(2, 4)["defaultTexture"] = d.dir.path("nope.png"); }, Severity::Error,
         "nope.png", "sprite sheet cannot be read: 8 layers in room endRooms_4.json show", 1},
        {"sheet not a whole number of tiles",
         [](TablesFixture& d) {
             const std::string odd = d.dir.sheet("sheets/odd.png", 40, 16);
             d.room(1, 6)["rows"][0] = json::array({{{"tile", 0}, {"sprites", {d.sheet, odd}}}});
         },
         Severity::Error, "odd.png",
         "sprite sheet is 40 × 16 pixels, not a whole number of the 16 × 16 tiles of room middleRooms_6.json",
         1},
        {"\"loadRawImage\" beyond the tile's layers",
         [](TablesFixture& d) {
             d.room(1, 6)["rows"][0] = json::array({tileAt(d, 0, {{"loadRawImage", 1}})});
         },
         Severity::Error, "middleRooms_6.json",
         "\"loadRawImage\" names a layer the tile does not have, so it is ignored: row 0 column 0", 1},
        {"properties that are not an object",
         [](TablesFixture& d) { d.room(1, 6)["rows"][0] = json::array({tileAt(d, 0, 2)}); }, Severity::Error,
         "middleRooms_6.json", "\"properties\" that is not an object is ignored: row 0 entry 0", 1},
        {"door tile off its edge",
         [](TablesFixture& d) {
             d.room(1, 6)["rows"][0] = json::array({tileAt(d, 1, {{"exit", 2}})});
         },
         Severity::Warning, "middleRooms_6.json",
         "1 door tile with \"exit\" 2 not on the room's bottom edge: row 0 column 1", 1},
        {"tiles with no layer and nothing over them", [](TablesFixture& d) { decorate(d, 0, false); },
         Severity::Error, "middleRooms_6.json",
         "3 tiles have no layer and no whole-sheet layer covers them, so they show nothing: row 0 column 1, "
         "row 1 column 0, row 1 column 1",
         1},
        {"whole-sheet layer reaching out of the room", [](TablesFixture& d) { decorate(d, 2); },
         Severity::Error, "middleRooms_6.json",
         "1 whole-sheet layer reaches beyond the room's edge: row 0 column 2", -1},
        // Rows and columns.
        {"tile beyond the declared width",
         [](TablesFixture& d) { d.room(1, 6)["rows"][0] = json::array({tileAt(d, 3)}); }, Severity::Error,
         "middleRooms_6.json",
         "1 tile lies beyond the declared width 3 and is drawn outside the room: row 0 column 3", 1},
        {"entries after the row reached the width",
         [](TablesFixture& d) {
             d.room(1, 6)["rows"][0] =
                 json::array({tileAt(d, 0), tileAt(d, 1), tileAt(d, 2), tileAt(d, 3), tileAt(d, 4)});
         },
         Severity::Error, "middleRooms_6.json",
         "2 tile entries come after its row has reached the declared width 3 and are ignored: row 0 entry 3, "
         "row 0 entry 4",
         1},
        {"entries out of column order",
         [](TablesFixture& d) {
             d.room(1, 6)["rows"][0] = json::array({tileAt(d, 1), tileAt(d, 1)});
         },
         Severity::Error, "middleRooms_6.json", "two tiles are drawn in one place: row 0 column 1", 1},
        {"rows beyond the declared height",
         [](TablesFixture& d) { d.room(1, 6)["rows"].push_back(json::array()); }, Severity::Error,
         "middleRooms_6.json", "4 rows where \"size\" declares a height of 3", 1},
        {"fewer rows than the declared height",
         [](TablesFixture& d) {
             d.room(1, 12)["size"] = {3, 5};
         },
         Severity::Error, "middleRooms_12.json", "only 3 rows of the declared height 5", -1},
        // Weights.
        {"negative weight", [](TablesFixture& d) { d.entry(2, 7)["rarety"] = -1; }, Severity::Error,
         "\"endRooms\"[6]", "is negative", -1},
        {"weight beyond single precision", [](TablesFixture& d) { d.entry(2, 7)["rarety"] = 1e39; },
         Severity::Error, "\"endRooms\"[6]", "is not a finite single-precision number", -1},
        {"weights of one mask sum to 0",
         [](TablesFixture& d) {
             d.entry(1, 7)["rarety"] = 0;
             d.config["middleRooms"].push_back(d.entry(1, 7));
         },
         Severity::Error, "\"middleRooms\"",
         "with doors up, right and down (mask 7) sum to 0: only the first", 1},
        {"weights of one mask overflow",
         [](TablesFixture& d) {
             d.entry(1, 7)["rarety"] = 3e38;
             d.config["middleRooms"].push_back(d.entry(1, 7));
         },
         Severity::Error, "\"middleRooms\"[15]", "no longer sum to a finite number", 1},
        // Coverage.
        {"asked mask without a room", [](TablesFixture& d) { d.config["middleRooms"].erase(5); },
         Severity::Error, "\"middleRooms\"",
         "no middle room has doors right and down (mask 6): such a room gets "
         "\"assets/mapData/maps/Error.json\"",
         -1},
        {"list missing altogether", [](TablesFixture& d) { d.config.erase("endRooms"); }, Severity::Error,
         "\"endRooms\"", "no end room has doors up (mask 1)", -1},
        {"start room that no border cell asks for",
         [](TablesFixture& d) { d.config["startRooms"].push_back(d.entry(1, 15)); }, Severity::Warning,
         "\"startRooms\"", "1 start room with doors up, right, down and left (mask 15) never chosen", 1},
        {"room without doors",
         [](TablesFixture& d) {
             const std::string path = d.dir.path("rooms/doorless.json");
             d.rooms[path] = roomWithDoors(0, d.sheet);
             d.config["middleRooms"].push_back({{"path", path}, {"exits", {0, 0, 0, 0}}, {"rarety", 1}});
         },
         Severity::Warning, "\"middleRooms\"", "never chosen: every room has at least one door", 1},
        // Entries and lists the program cannot read.
        {"exits with three numbers",
         [](TablesFixture& d) {
             d.entry(0, 3)["exits"] = {1, 1, 0};
         },
         Severity::Error, "\"startRooms\"[2]",
         "entry cannot be read, so the dungeon is not built: [json.exception.out_of_range", -1},
        {"list that is not an array", [](TablesFixture& d) { d.config["endRooms"] = 5; }, Severity::Error,
         "config.json", "\"endRooms\" must be an array of room entries, not number", -1},
        // Keys the programs ignore.
        {"misspelt weight key beside the real one", [](TablesFixture& d) { d.entry(1, 2)["rarity"] = 4; },
         Severity::Error, "config.json",
         "key \"rarity\" in an entry of \"middleRooms\" is ignored: did you mean \"rarety\"?", 1},
        {"misspelt weight key alone",
         [](TablesFixture& d) {
             d.entry(1, 2)["rarity"] = 4;
             d.entry(1, 2).erase("rarety");
         },
         Severity::Error, "config.json", "did you mean \"rarety\"?", -1},
        {"misspelt properties key",
         [](TablesFixture& d) {
             d.room(1, 4)["rows"][2][0]["propertes"] = d.room(1, 4)["rows"][2][0]["properties"];
         },
         Severity::Error, "middleRooms_4.json",
         "key \"propertes\" in a tile entry is ignored: did you mean \"properties\"?", 1},
        {"misspelt property key",
         [](TablesFixture& d) { d.room(1, 4)["rows"][2][0]["properties"]["loadRawImag"] = 0; },
         Severity::Error, "middleRooms_4.json",
         "key \"loadRawImag\" in a tile's \"properties\" is ignored: did you mean \"loadRawImage\"?", 1},
        {"misspelt room key",
         [](TablesFixture& d) {
             d.room(1, 4)["sizetile"] = {16, 16};
         },
         Severity::Error, "middleRooms_4.json",
         "key \"sizetile\" in the top level is ignored: did you mean \"sizeTile\"?", 1},
        {"misspelt size key",
         [](TablesFixture& d) {
             d.config["maxsize"] = d.config["maxSize"];
             d.config.erase("maxSize");
         },
         Severity::Error, "config.json", "\"maxSize\" is missing, so the dungeon is not built", 2},
        {"unknown key", [](TablesFixture& d) { d.config["comment"] = "ours"; }, Severity::Warning,
         "config.json", "unknown key \"comment\" in the top level is ignored", 1},
        // Size bounds.
        {"bounds the layout refuses",
         [](TablesFixture& d) {
             d.config["minSize"] = 4;
             d.config["maxSize"] = 2;
         },
         Severity::Error, "config.json",
         "the size bounds cannot be used, so the dungeon is not built: dungeon size bounds", -1},
    };
    for (const BrokenCase& broken : cases) {
        SCOPED_TRACE(broken.fault);
        TablesFixture data;
        broken.breakData(data);
        const ConfigReport report = checkConfiguration(data.write());
        EXPECT_TRUE(hasFinding(report, broken.severity, broken.subject, broken.message))
            << listFindings(report);
        if (broken.findings >= 0) {
            EXPECT_EQ(static_cast<int>(report.findings.size()), broken.findings) << listFindings(report);
        }
        EXPECT_EQ(report.exitStatus(), broken.severity == Severity::Error ? 1 : 0) << listFindings(report);
    }
}

// --- The fixed program's catalogue ---

namespace {

// Doors of each catalogue file: the exact set it is chosen for, and every side for the start room
// and the dead end, which serve rooms with doors on any side.
const std::map<std::string, int> kCatalogueDoors = {
    {"startRoom/StartLeft.json", 15},        {"middleRoom/ClassicRoom.json", 15},
    {"middleRoom/InterLUR.json", 11},        {"middleRoom/InterDLU.json", 13},
    {"middleRoom/InterRDL.json", 14},        {"middleRoom/InterURD.json", 7},
    {"middleRoom/VerticalCorridor.json", 5}, {"middleRoom/HorizontalCorridor.json", 10},
    {"middleRoom/CornerDL.json", 12},        {"middleRoom/CornerDR.json", 6},
    {"middleRoom/CornerUL.json", 9},         {"middleRoom/CornerUR.json", 3},
    {"middleRoom/HoleCross.json", 15},
};

// Runs a test in a folder of its own holding a small copy of the catalogue, since the fixed program
// reads its catalogue from the working directory.
struct CatalogueFixture {
    CatalogueFixture() : previous(std::filesystem::current_path()) {
        SetTraceLogLevel(LOG_NONE);
        std::filesystem::current_path(dir.root);
        dir.sheet("sheets/floor.png", 16, 16);
        dir.sheet("assets/mapData/assets/default/Missing.png", 16, 16);
        for (const auto& [file, mask] : kCatalogueDoors)
            rooms[file] = roomWithDoors(mask, "sheets/floor.png");
        config = {{"minSize", 3}, {"maxSize", 4}};
    }
    ~CatalogueFixture() { std::filesystem::current_path(previous); }

    std::string write() const {
        for (const auto& [file, document] : rooms) dir.write(kFolder + file, document.dump());
        return dir.write("fixed.json", config.dump());
    }

    static inline const std::string kFolder = "assets/mapData/maps/basicDongeon/";
    TempDir dir;
    std::filesystem::path previous;
    std::map<std::string, json> rooms;
    json config;
};

}  // namespace

TEST(RoomDataChecker, TilesUnderAWholeSheetLayerNeedNoLayerOfTheirOwn) {
    TablesFixture data;
    decorate(data, 0);
    const ConfigReport report = checkConfiguration(data.write());
    EXPECT_TRUE(report.findings.empty()) << listFindings(report);
}

TEST(RoomDataChecker, ChecksASizeOnlyConfigurationAgainstTheCatalogue) {
    CatalogueFixture data;
    const ConfigReport report = checkConfiguration(data.write());
    EXPECT_TRUE(report.findings.empty()) << listFindings(report);
    EXPECT_EQ(report.mode, ReadMode::Catalogue);
    EXPECT_EQ(report.roomFiles, 13);
    EXPECT_EQ(report.coverage[2][6].file, "assets/mapData/maps/basicDongeon/middleRoom/CornerDR.json");
    EXPECT_EQ(report.coverage[1][8].file, "assets/mapData/maps/basicDongeon/middleRoom/HoleCross.json");
}

TEST(RoomDataChecker, NamesEachFaultOfABrokenCatalogue) {
    struct Case {
        const char* fault;
        std::function<void(CatalogueFixture&)> breakData;
        std::string subject;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"catalogue file missing", [](CatalogueFixture& d) { d.rooms.erase("middleRoom/CornerUL.json"); },
         "middleRoom/CornerUL.json", "room file does not exist"},
        {"corridor with a door too few",
         [](CatalogueFixture& d) {
             d.rooms["middleRoom/VerticalCorridor.json"] = roomWithDoors(1, "sheets/floor.png");
         },
         "VerticalCorridor.json",
         "its door tiles open up, but the catalogue gives it to rooms with doors up and down"},
        {"dead end that lacks the left door",
         [](CatalogueFixture& d) {
             d.rooms["middleRoom/HoleCross.json"] = roomWithDoors(7, "sheets/floor.png");
         },
         "HoleCross.json", "but the catalogue gives it to rooms with doors up, right, down and left"},
        {"catalogue room of another size",
         [](CatalogueFixture& d) {
             d.rooms["startRoom/StartLeft.json"]["size"] = {3, 4};
         },
         "StartLeft.json", "is 48 × 64 pixels where 12 of the rooms are 48 × 48"},
        {"misspelt size bound",
         [](CatalogueFixture& d) {
             d.config = {{"minsize", 3}, {"maxSize", 4}};
         },
         "fixed.json", "did you mean \"minSize\"?"},
    };
    for (const Case& broken : cases) {
        SCOPED_TRACE(broken.fault);
        CatalogueFixture data;
        broken.breakData(data);
        const ConfigReport report = checkConfiguration(data.write());
        EXPECT_EQ(report.mode, ReadMode::Catalogue);
        EXPECT_TRUE(hasFinding(report, Severity::Error, broken.subject, broken.message))
            << listFindings(report);
        EXPECT_EQ(report.exitStatus(), 1);
    }
}

TEST(RoomDataChecker, ReadsEveryCatalogueFileWhateverTheBoundsButDoorsOnlyWhereAsked) {
    // In grids of at most 2 × 2 no middle or end room has doors up and down.
    CatalogueFixture data;
    data.config = {{"minSize", 1}, {"maxSize", 2}};
    data.rooms["middleRoom/VerticalCorridor.json"] = roomWithDoors(1, "sheets/floor.png");
    data.rooms["middleRoom/ClassicRoom.json"].erase("size");
    const ConfigReport report = checkConfiguration(data.write());
    EXPECT_TRUE(hasFinding(report, Severity::Error, "ClassicRoom.json", "room file cannot be loaded"))
        << listFindings(report);
    EXPECT_EQ(report.findings.size(), 1u) << listFindings(report);
}

TEST(RoomDataChecker, MarksTheCoverageCellsWhoseRoomFilesDoNotLoad) {
    CatalogueFixture data;
    data.rooms.erase("middleRoom/CornerUL.json");
    const ConfigReport report = checkConfiguration(data.write());
    EXPECT_TRUE(report.coverage[1][9].broken);
    EXPECT_TRUE(report.coverage[2][9].broken);
    EXPECT_FALSE(report.coverage[1][3].broken);
    EXPECT_FALSE(report.coverage[0][9].broken);
}

// --- Masks asked for, misspellings, the shipped data, exit statuses ---

TEST(RoomDataChecker, AsksOnlyForTheDoorsAGridWithinTheBoundsCanGive) {
    struct Case {
        SizeBounds bounds;
        int roomType;
        int mask;
        bool asked;
    };
    const Case cases[] = {
        {{3, 6}, 0, 15, false},  // a start room is on the border
        {{3, 6}, 0, 14, true},  {{3, 6}, 1, 15, true}, {{3, 6}, 2, 15, true},
        {{1, 2}, 1, 5, false},  // up and down needs a column of three
        {{1, 2}, 0, 10, false}, {{1, 2}, 2, 3, true},  {{1, 2}, 0, 9, true},
        {{2, 2}, 1, 6, true},   {{1, 6}, 1, 5, true},  {{1, 6}, 1, 15, true},
    };
    for (const Case& c : cases) {
        const auto asked = askedMasks(c.bounds);
        EXPECT_EQ(asked[c.roomType][c.mask], c.asked)
            << "bounds " << c.bounds.minSize << ".." << c.bounds.maxSize << " type " << c.roomType << " mask "
            << c.mask;
        EXPECT_FALSE(asked[c.roomType][0]);
    }
}

TEST(RoomDataChecker, TakesNearMissesOfKnownKeysForMisspellings) {
    const char* const roomKeys[] = {"size", "sizeTile", "defaultTexture", "rows"};
    const char* const entryKeys[] = {"path", "exits", "rarety"};
    struct Case {
        std::string key;
        std::span<const char* const> known;
        std::optional<std::string> meant;
    };
    const Case cases[] = {
        {"rarity", entryKeys, "rarety"},
        {"Path", entryKeys, "path"},
        {"pth", entryKeys, "path"},
        {"exit", entryKeys, "exits"},
        {"siez", roomKeys, "size"},
        {"sizetile", roomKeys, "sizeTile"},
        {"defaultTextures", roomKeys, "defaultTexture"},
        {"comment", entryKeys, std::nullopt},
        {"tiles", roomKeys, std::nullopt},
        {"weight", entryKeys, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(misspeltKey(c.key, c.known), c.meant) << c.key;
}

TEST(RoomDataChecker, ShippedDataGivesNoFinding) {
    std::ostringstream out;
    EXPECT_EQ(runChecker({}, out), 0) << out.str();
    for (const char* path : {kMainConfigPath, kFixedConfigPath}) {
        const ConfigReport report = checkConfiguration(path);
        EXPECT_TRUE(report.findings.empty()) << path << "\n" << listFindings(report);
    }
    EXPECT_NE(out.str().find("basicDungeon/config.json: 148 room files"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("basicDongeon/config.json: 13 room files"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(std::string(ColorTerm::Green) + "[CHECK]"), std::string::npos);
}

TEST(RoomDataChecker, ExitStatusIsTheWorstOfTheConfigurationsChecked) {
    TablesFixture sound;
    const std::string soundPath = sound.write();
    TablesFixture warned;
    warned.config["comment"] = "ignored";
    const std::string warnedPath = warned.write();
    TablesFixture broken;
    broken.room(1, 5)["rows"][2] = json::array();
    const std::string brokenPath = broken.write();
    const std::string notObject = sound.dir.write("list.json", "[1, 2]");
    const std::string missing = sound.dir.path("absent.json");
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const std::vector<Case> cases = {
        {{soundPath}, 0},
        {{warnedPath}, 0},
        {{brokenPath}, 1},
        {{missing}, 2},
        {{notObject}, 2},
        {{soundPath, brokenPath}, 1},
        {{missing, brokenPath, soundPath}, 2},
        {{"--help"}, 0},
        {{"-v"}, 2},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(runChecker(c.arguments, out), c.status) << out.str();
    }
}

TEST(RoomDataChecker, PrintsTheCoverageOneLinePerFindingAndASummary) {
    TablesFixture data;
    data.config["middleRooms"].erase(5);  // mask 6
    data.room(1, 5)["rows"][2] = json::array();
    std::ostringstream out;
    runChecker({data.write()}, out);
    const std::string text = out.str();
    // Entries / sum of weights per kind; the middle rooms of mask 6 fall back to the error room.
    const std::string maskSix = std::string("  .RD.      6  1 / 1       ") + ColorTerm::Red + "Error.json  " +
                                ColorTerm::Reset + "1 / 1\n";
    EXPECT_NE(text.find(maskSix), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(ColorTerm::Red) + "error   \"middleRooms\"[4] "), std::string::npos)
        << text;
    EXPECT_NE(text.find("errors, 0 warnings"), std::string::npos) << text;
}
