#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <sys/stat.h>

#include <raylib.h>

#include "check/checker.h"
#include "check/configCheck.h"
#include "check/fileKind.h"
#include "check/keyCheck.h"
#include "check/pictureLabels.h"
#include "check/roomFileCheck.h"
#include "check/roomPicture.h"
#include "check/sampler.h"
#include "check/scaffold.h"
#include "core/colorTerm.h"
#include "core/dataPaths.h"
#include "core/jsonRead.h"
#include "core/random.h"
#include "core/sourceDocument.h"
#include "core/terminalColour.h"
#include "dungeon/layout.h"
#include "dungeon/roomSource.h"
#include "support/testSupport.h"
#include "tilemap/mapFile.h"

using nlohmann::json;

namespace {

constexpr int kTile = 16;
constexpr const char* kLists[] = {"startRooms", "middleRooms", "endRooms"};

// A 3 × 3 room of 16-pixel tiles with one door tile in the middle of each open side; the tiles
// before a door are written out, so that none of them takes its "exit".
json roomWithDoors(int mask, const std::string& sheet) {
    auto door = [&](int column, int exit) {
        return json{{"tile", column}, {"sprites", {sheet}}, {"properties", {{"exit", exit}}}};
    };
    auto plain = [&](int column) { return json{{"tile", column}, {"sprites", {sheet}}}; };
    json rows = json::array({json::array(), json::array(), json::array()});
    if (mask & 1) rows[0] = json::array({plain(0), door(1, 0)});
    if (mask & 8) rows[1].push_back(door(0, 3));
    if (mask & 2) {
        if (!(mask & 8)) rows[1].push_back(plain(0));
        rows[1].push_back(plain(1));
        rows[1].push_back(door(2, 1));
    }
    if (mask & 4) rows[2] = json::array({plain(0), door(1, 2)});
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

// A finding as the checker prints it: "file:line:column: error: message [key path]".
std::string findingLine(const Finding& finding) {
    std::string text = finding.file.empty() ? "" : finding.file + ":";
    if (finding.line > 0) text += std::to_string(finding.line) + ":" + std::to_string(finding.column) + ":";
    text += (finding.severity == Severity::Error ? " error: " : " warning: ") + finding.message;
    if (!finding.subject.empty()) text += " [" + finding.subject + "]";
    return text;
}

// `subject` is looked for in the whole line (file, place, key path), `message` in the message.
bool hasFinding(const ConfigReport& report, Severity severity, const std::string& subject, const std::string& message) {
    for (const Finding& finding : report.findings) {
        if (finding.severity == severity && findingLine(finding).find(subject) != std::string::npos &&
            finding.message.find(message) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string listFindings(const ConfigReport& report) {
    std::string text;
    for (const Finding& finding : report.findings) text += findingLine(finding) + "\n";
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
    rows[1] =
        json::array({{{"tile", anchorColumn}, {"sprites", empty}}, {{"tile", anchorColumn + 1}, {"sprites", empty}}});
    if (anchorColumn + 1 < 2) rows[1].push_back(tileAt(data, 2, {{"exit", 1}}));
}

}  // namespace

TEST(RoomDataChecker, SoundTablesGiveNoFindingAndCoverEveryAskedCell) {
    TablesFixture data;
    const ConfigReport report = checkConfiguration(data.write());
    EXPECT_TRUE(report.findings.empty()) << listFindings(report);
    EXPECT_EQ(report.mode, RoomSource::Tables);
    EXPECT_EQ(report.exitStatus(), 0);
    EXPECT_EQ(report.roomFiles, 14 + 15 + 15);
    EXPECT_EQ(report.sheets, 2);  // the floor and the missing image
    EXPECT_EQ(report.coverage[1][5].entries, 1);
    EXPECT_EQ(report.coverage[1][5].weight, 1.0f);
    EXPECT_FALSE(report.coverage[0][15].asked);
    EXPECT_TRUE(report.coverage[2][15].asked);
}

// Each sheet a room names is listed once, in order of first use, with the layers naming it, also
// past the few sheets a room usually names.
TEST(RoomDataChecker, ListsEachOfManySheetsOnceWithItsLayers) {
    constexpr int kTiles = 12;
    std::string entries;
    for (int tile = 0; tile < kTiles; ++tile) {
        entries += std::string(tile > 0 ? ", " : "") + R"({"tile": )" + std::to_string(tile) + R"(, "sprites": ["s)" +
                   std::to_string(tile) + R"(.png", "s)" + std::to_string((tile + 3) % kTiles) + R"(.png"]})";
    }
    const std::string text =
        R"({"size": [12, 1], "sizeTile": [16, 16], "defaultTexture": "s0.png", "rows": [[)" + entries + "]]}";
    SheetProbe probe;
    const RoomFileReport report = checkRoomText("many.json", text, probe);
    std::vector<std::pair<std::string, int>> listed;
    for (const SheetUse& sheet : report.sheets) listed.emplace_back(sheet.path, sheet.layers);
    std::vector<std::pair<std::string, int>> expected;
    for (const int first : {0, 3, 1, 4, 2, 5}) expected.emplace_back("s" + std::to_string(first) + ".png", 2);
    for (const int next : {6, 7, 8, 9, 10, 11}) expected.emplace_back("s" + std::to_string(next) + ".png", 2);
    EXPECT_EQ(listed, expected);
}

// The game reads true as 1 and false as 0 in "exits", and so does the schema: no finding.
TEST(RoomDataChecker, TakesExitsWrittenAsBooleansAsTheGameDoes) {
    TablesFixture data;
    data.entry(1, 5)["exits"] = {true, false, true, false};
    const ConfigReport report = checkConfiguration(data.write());
    EXPECT_TRUE(report.findings.empty()) << listFindings(report);
    EXPECT_EQ(report.coverage[1][5].entries, 1);
}

TEST(RoomDataChecker, NamesEachFaultOfABrokenDataSet) {
    const std::vector<BrokenCase> cases = {
        // Room files.
        {"entry names a file that does not exist",
         [](TablesFixture& d) { d.entry(1, 5)["path"] = d.dir.path("rooms/absent.json"); }, Severity::Error,
         "config.json:", "room file \"", 1},
        {"room path with a slip in its name and folder",
         [](TablesFixture& d) { d.entry(1, 5)["path"] = d.dir.path("room/middlerooms_5.json"); }, Severity::Error,
         "/rooms/middleRooms_5.json\"? [\"middleRooms\"[4].path]",
         "room/middlerooms_5.json\" does not exist: did you mean \"", 1},
        {"sheet path with a slip",
         [](TablesFixture& d) {
             d.room(1, 5)["rows"][1] = json::array({{{"tile", 0}, {"sprites", {d.dir.path("sheets/flor.png")}}}});
         },
         Severity::Error, "/sheets/floor.png\"?",
         "flor.png\" cannot be read (does not exist): 1 layer in room "
         "middleRooms_5.json shows the missing image: did you mean \"",
         1},
        {"room file is not JSON",
         [](TablesFixture& d) {
             d.dir.write("rooms/broken.json", "{\"size\": [3, 3],");
             d.entry(1, 5)["path"] = d.dir.path("rooms/broken.json");
         },
         Severity::Error, "broken.json:1:17:", "room file is not JSON: syntax error while parsing object key", 1},
        {"trailing comma, named at the comma",
         [](TablesFixture& d) {
             d.dir.write("rooms/comma.json", "{\"size\": [3, 3],\n \"sizeTile\": [16, 16,\n]}");
             d.entry(1, 5)["path"] = d.dir.path("rooms/comma.json");
         },
         Severity::Error, "comma.json:2:21:", "room file is not JSON: trailing comma: JSON allows no comma before ']'",
         1},
        {"comment, named as a comment",
         [](TablesFixture& d) {
             d.dir.write("rooms/comment.json", "{\"size\": [3, 3], // width, height\n}");
             d.entry(1, 5)["path"] = d.dir.path("rooms/comment.json");
         },
         Severity::Error, "comment.json:1:18:", "room file is not JSON: a comment: JSON has no comments", 1},
        // Columns count characters, as editors do: "é" is one column, though two bytes.
        {"column after a non-ASCII character",
         [](TablesFixture& d) {
             d.dir.write("rooms/accent.json", "{\"défaut\": \"é\", \"size\": [3, 3], \"sizeTile\": [16, 16],]");
             d.entry(1, 5)["path"] = d.dir.path("rooms/accent.json");
         },
         Severity::Error, "accent.json:1:53:", "trailing comma", 1},
        // The top level's "properties" goes to the tiles that fill the ends of the rows.
        {"top-level exit",
         [](TablesFixture& d) {
             d.room(1, 5)["properties"] = {{"exit", 2}};
         },
         Severity::Warning, "[\"properties\".exit]",
         "the top level's \"exit\" 2 applies to the 5 tiles that fill the ends of the rows after their last entries, "
         "which become door tiles",
         -1},
        {"top-level properties that change nothing",
         [](TablesFixture& d) { d.room(1, 5)["properties"] = json::object(); }, Severity::Warning, "[\"properties\"]",
         "\"properties\" at the top level is read for the 5 tiles", 1},
        {"room file lacks \"sizeTile\"", [](TablesFixture& d) { d.room(1, 5).erase("sizeTile"); }, Severity::Error,
         "middleRooms_5.json:1:1:", "room file cannot be loaded: \"sizeTile\" is missing", 1},
        {"tile entry lacks \"sprites\"",
         [](TablesFixture& d) {
             d.room(1, 5)["rows"][1] = json::array({{{"tile", 0}}});
         },
         Severity::Error, "middleRooms_5.json", "cannot be loaded", 1},
        {"sheet that does not fit one room's tiles, told in that room",
         [](TablesFixture& d) {
             d.room(2, 9)["sizeTile"] = {12, 12};
         },
         Severity::Error, "endRooms_9.json:1:",
         "\" is 32 × 16 pixels, not a whole number of the 12 × 12 tiles of room endRooms_9.json", -1},
        {"room of another pixel size",
         [](TablesFixture& d) {
             d.room(2, 9)["sizeTile"] = {8, 8};
         },
         Severity::Error, "endRooms_9.json", "is 24 × 24 pixels where 43 of the rooms are 48 × 48", -1},
        // Doors.
        {"door tile missing on a side its exits open",
         [](TablesFixture& d) { d.room(1, 5)["rows"][2] = json::array(); }, Severity::Error,
         "[\"middleRooms\"[4].exits]", "middleRooms_5.json\" open up, but its \"exits\" open up and down", 1},
        {"door tile on a side its exits close",
         [](TablesFixture& d) {
             d.room(0, 1)["rows"][1] = json::array({tileAt(d, 0), tileAt(d, 1), tileAt(d, 2, {{"exit", 1}})});
         },
         Severity::Error, "\"startRooms\"[0]", "open up and right, but its \"exits\" open up", 1},
        {"exits say another mask than the file's doors",
         [](TablesFixture& d) {
             d.entry(1, 3)["exits"] = {1, 0, 0, 1};
         },
         Severity::Error, "middleRooms_3.json", "open up and right, but its \"exits\" open up and left", -1},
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
         Severity::Error, "middleRooms_5.json:1:",
         "gone.png\" cannot be read (does not exist): 1 layer in room middleRooms_5.json shows", 1},
        {"default sheet missing", [](TablesFixture& d) { d.room(2, 4)["defaultTexture"] = d.dir.path("nope.png"); },
         Severity::Error, "endRooms_4.json:1:19:",
         "nope.png\" cannot be read (does not exist): 7 layers in room endRooms_4.json show", 1},
        {"sheet not a whole number of tiles",
         [](TablesFixture& d) {
             const std::string odd = d.dir.sheet("sheets/odd.png", 40, 16);
             d.room(1, 6)["rows"][0] = json::array({{{"tile", 0}, {"sprites", {d.sheet, odd}}}});
         },
         Severity::Error, "middleRooms_6.json",
         "odd.png\" is 40 × 16 pixels, not a whole number of the 16 × 16 tiles of room middleRooms_6.json", 1},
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
             d.room(1, 6)["rows"][0] = json::array({tileAt(d, 0), tileAt(d, 1, {{"exit", 2}})});
         },
         Severity::Warning, "middleRooms_6.json",
         "1 door tile with \"exit\" 2 not on the room's bottom edge: row 0 column 1", 1},
        {"tiles with no layer and nothing over them", [](TablesFixture& d) { decorate(d, 0, false); }, Severity::Error,
         "middleRooms_6.json",
         "3 tiles have no layer and no whole-sheet layer covers them, so they show nothing: row 0 column 1, "
         "row 1 column 0, row 1 column 1",
         1},
        {"whole-sheet layer reaching out of the room", [](TablesFixture& d) { decorate(d, 2); }, Severity::Error,
         "middleRooms_6.json", "1 whole-sheet layer reaches beyond the room's edge: row 0 column 2", -1},
        // Rows and columns.
        {"tile beyond the declared width",
         [](TablesFixture& d) { d.room(1, 6)["rows"][0] = json::array({tileAt(d, 3)}); }, Severity::Error,
         "middleRooms_6.json", "1 tile lies beyond the declared width 3 and is drawn outside the room: row 0 column 3",
         1},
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
        {"rows beyond the declared height", [](TablesFixture& d) { d.room(1, 6)["rows"].push_back(json::array()); },
         Severity::Error, "middleRooms_6.json", "4 rows where \"size\" declares a height of 3", 1},
        {"fewer rows than the declared height",
         [](TablesFixture& d) {
             d.room(1, 12)["size"] = {3, 5};
         },
         Severity::Error, "middleRooms_12.json", "only 3 rows of the declared height 5", -1},
        // Weights.
        {"negative weight, printed as written", [](TablesFixture& d) { d.entry(2, 7)["rarety"] = -2; }, Severity::Error,
         "\"endRooms\"[6]", "\"rarety\" -2 is negative; weights must be 0 or more", -1},
        {"negative fractional weight", [](TablesFixture& d) { d.entry(2, 7)["rarety"] = -0.25; }, Severity::Error,
         "\"endRooms\"[6]", "\"rarety\" -0.25 is negative", -1},
        {"weight beyond single precision", [](TablesFixture& d) { d.entry(2, 7)["rarety"] = 1e39; }, Severity::Error,
         "\"endRooms\"[6]", "is not a finite single-precision number", -1},
        {"weights of one mask sum to 0",
         [](TablesFixture& d) {
             d.entry(1, 7)["rarety"] = 0;
             d.config["middleRooms"].push_back(d.entry(1, 7));
         },
         Severity::Error, "\"middleRooms\"", "with doors up, right and down (mask 7) sum to 0: only the first", 1},
        {"weights of one mask overflow",
         [](TablesFixture& d) {
             d.entry(1, 7)["rarety"] = 3e38;
             d.config["middleRooms"].push_back(d.entry(1, 7));
         },
         Severity::Error, "\"middleRooms\"[15]", "no longer sum to a finite number", 1},
        // Coverage.
        {"asked mask without a room", [](TablesFixture& d) { d.config["middleRooms"].erase(5); }, Severity::Error,
         "\"middleRooms\"",
         "no middle room has doors right and down (mask 6): such a room gets "
         "\"assets/mapData/maps/Error.json\"",
         -1},
        {"list missing altogether", [](TablesFixture& d) { d.config.erase("endRooms"); }, Severity::Error,
         "\"endRooms\"",
         "no end room has the doors of any of the 15 door masks an end room can be asked for: U (1), R (2), UR (3), "
         "D (4)",
         -1},
        {"three masks without a room, told in one line",
         [](TablesFixture& d) {
             json& list = d.config["middleRooms"];
             list.erase(list.begin() + 2, list.begin() + 5);  // masks 3, 4 and 5
         },
         Severity::Error, "\"middleRooms\"",
         "no middle room has the doors of 3 of the 15 door masks a middle room can be asked for: UR (3), D (4), UD "
         "(5); "
         "such rooms get \"assets/mapData/maps/Error.json\"",
         -1},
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
         "entry cannot be read, so the dungeon is not built: \"exits\" has 3 values where 4 (up, right, down, left) "
         "are "
         "needed",
         -1},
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
         [](TablesFixture& d) { d.room(1, 4)["rows"][2][1]["propertes"] = d.room(1, 4)["rows"][2][1]["properties"]; },
         Severity::Error, "middleRooms_4.json",
         "key \"propertes\" in a tile entry is ignored: did you mean \"properties\"?", 1},
        {"misspelt property key", [](TablesFixture& d) { d.room(1, 4)["rows"][2][0]["properties"]["loadRawImag"] = 0; },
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
        {"unknown key", [](TablesFixture& d) { d.config["comment"] = "ours"; }, Severity::Warning, "config.json",
         "unknown key \"comment\" in the top level is ignored", 1},
        // Faults worded for people, at the value they are about.
        {"weight written as a string", [](TablesFixture& d) { d.entry(1, 5)["rarety"] = "3"; }, Severity::Error,
         "[\"middleRooms\"[4].rarety]", "\"rarety\" must be a number (the entry's weight), not the string \"3\"", -1},
        {"exit written as a string", [](TablesFixture& d) { d.room(1, 5)["rows"][0][0]["properties"]["exit"] = "3"; },
         Severity::Error, "[\"rows\"[0][0].properties.exit]",
         "room file cannot be loaded: \"exit\" must be a number from 0 to 3, not the string \"3\"", -1},
        {"sprites given as one string", [](TablesFixture& d) { d.room(1, 5)["rows"][0][0]["sprites"] = d.sheet; },
         Severity::Error, "[\"rows\"[0][0].sprites]", "\"sprites\" must be an array of sheet paths, not the string",
         -1},
        {"size with one value", [](TablesFixture& d) { d.room(1, 5)["size"] = {3}; }, Severity::Error, "[\"size\"]",
         "\"size\" has 1 value where 2 (width, height) are needed", -1},
        {"row that is a number", [](TablesFixture& d) { d.room(1, 5)["rows"][1] = 4; }, Severity::Error,
         "[\"rows\"[1]]", "a row must be an array of tile entries, not the number 4", -1},
        {"rows given as an object",
         [](TablesFixture& d) {
             d.room(1, 12)["rows"] = {{"a", d.room(1, 12)["rows"][0]}};
         },
         Severity::Error, "[\"rows\"]", "\"rows\" must be an array of rows, not an object", -1},
        {"weight that is null", [](TablesFixture& d) { d.entry(1, 5)["rarety"] = nullptr; }, Severity::Error,
         "[\"middleRooms\"[4].rarety]", "\"rarety\" must be a number (the entry's weight), not null", -1},
        {"tile of more layers than a tile may have",
         [](TablesFixture& d) {
             d.room(1, 5)["rows"][1] = json::array({{{"tile", 0}, {"sprites", json::array()}}});
             for (int i = 0; i < 17; ++i) d.room(1, 5)["rows"][1][0]["sprites"].push_back(d.sheet);
         },
         Severity::Error, "[\"rows\"[1][0].sprites]", "\"sprites\" has 17 layers, more than the 16 a tile may have",
         -1},
        {"row of more entries than a row may have",
         [](TablesFixture& d) {
             json& row = d.room(1, 5)["rows"][1];
             row = json::array();
             for (int i = 0; i < 300; ++i) row.push_back(tileAt(d, 0));
         },
         Severity::Error, "[\"rows\"[1][256]]", "row 1 holds 300 tile entries, more than the 256 a row may have", -1},
        // What the programs read without a word.
        {"key written twice",
         [](TablesFixture& d) {
             const std::string text = d.room(1, 5).dump();
             d.dir.write("rooms/twice.json", "{\"size\": [3, 3],\n" + text.substr(1));
             d.entry(1, 5)["path"] = d.dir.path("rooms/twice.json");
         },
         Severity::Warning, "twice.json:2:", "key \"size\" is written twice in one object: only its last value is read",
         1},
        {"text after the value",
         [](TablesFixture& d) {
             d.dir.write("rooms/tail.json", d.room(1, 5).dump() + "\n\n  ]");
             d.entry(1, 5)["path"] = d.dir.path("rooms/tail.json");
         },
         Severity::Warning, "tail.json:3:3:", "text after the JSON value is not read", 1},
        {"fractional column", [](TablesFixture& d) { d.room(1, 5)["rows"][0][1]["tile"] = 1.5; }, Severity::Warning,
         "[\"rows\"[0][1].tile]", "1.5 is read as the whole number 1", 1},
        {"fractional exits", [](TablesFixture& d) { d.entry(1, 5)["exits"][0] = 1.5; }, Severity::Warning,
         "[\"middleRooms\"[4].exits[0]]", "1.5 is read as the whole number 1", 1},
        // Files that are not regular files are named for what they are, and never opened.
        {"room path naming a directory",
         [](TablesFixture& d) {
             std::filesystem::create_directories(d.dir.path("rooms/folder.json"));
             d.entry(1, 5)["path"] = d.dir.path("rooms/folder.json");
         },
         Severity::Error, "[\"middleRooms\"[4].path]", "folder.json\" is a directory", 1},
        {"sheet that is a FIFO",
         [](TablesFixture& d) {
             ASSERT_EQ(mkfifo(d.dir.path("fifo.png").c_str(), 0600), 0);
             d.room(1, 5)["rows"][1] = json::array({{{"tile", 1}, {"sprites", {d.dir.path("fifo.png")}}}});
         },
         Severity::Error, "middleRooms_5.json:1:", "fifo.png\" cannot be read (is a FIFO)", 1},
        // Doors that meet.
        {"door moved off the span the other rooms share",
         [](TablesFixture& d) {
             json& rows = d.room(1, 10)["rows"];  // right and left doors on row 1
             rows[1] = json::array({tileAt(d, 0, {{"exit", 3}})});
             rows[0] = json::array({tileAt(d, 2, {{"exit", 1}})});
         },
         Severity::Error,
         "middleRooms_10.json:1:", "its right door at row 0 (pixels 0–16) does not meet the left door of 23 rooms", -1},
        {"left doors all moved up a row: neither side is the odd one out",
         [](TablesFixture& d) {
             for (int kind = 0; kind < 3; ++kind) {
                 for (int mask = 8; mask < (kind == 0 ? 15 : 16); ++mask) {
                     json& rows = d.room(kind, mask)["rows"];
                     rows[1][0] = tileAt(d, 0);
                     if (rows[0].empty()) rows[0].push_back(tileAt(d, 0));
                     rows[0][0]["properties"] = {{"exit", 3}};
                 }
             }
         },
         Severity::Error, "middleRooms_2.json:",
         "does not meet the left door of 23 rooms (startRooms_8.json, startRooms_9.json, startRooms_10.json and 20 "
         "more) that can lie to "
         "its right: the openings do not overlap (a tie: neither room is the odd one out, so either may move)",
         -1},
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
        EXPECT_TRUE(hasFinding(report, broken.severity, broken.subject, broken.message)) << listFindings(report);
        if (broken.findings >= 0) {
            EXPECT_EQ(static_cast<int>(report.findings.size()), broken.findings) << listFindings(report);
        }
        EXPECT_EQ(report.exitStatus(), broken.severity == Severity::Error ? 1 : 0) << listFindings(report);
    }
}

// --- Which rooms can be neighbours ---

namespace {

// Door tiles along one side, from tile `first` to tile `last`.
struct Along {
    int first = 0;
    int last = 0;
};

// A 5 × 5 room of 16-pixel tiles, every tile written out, with door tiles along each open side at
// the given tiles (1 to 3, so that no corner is a door).
json roomWithSpans(int mask, const std::string& sheet, const std::array<Along, 4>& spans) {
    constexpr int kSide = 5;
    json rows = json::array();
    for (int row = 0; row < kSide; ++row) {
        json entries = json::array();
        for (int column = 0; column < kSide; ++column) {
            json tile = {{"tile", column}, {"sprites", {sheet}}};
            const int edges[4][2] = {{row, 0}, {column, kSide - 1}, {row, kSide - 1}, {column, 0}};
            for (int side = 0; side < 4; ++side) {
                const int along = side == 0 || side == 2 ? column : row;
                if ((mask & (1 << side)) != 0 && edges[side][0] == edges[side][1] && along >= spans[side].first &&
                    along <= spans[side].last) {
                    tile["properties"] = {{"exit", side}};
                }
            }
            entries.push_back(tile);
        }
        rows.push_back(entries);
    }
    return {{"size", {kSide, kSide}}, {"sizeTile", {kTile, kTile}}, {"defaultTexture", sheet}, {"rows", rows}};
}

// Doors (up, right, down, left) of each kind: the start room's right door at row 1 misses the left
// door of another start room at row 3, and the end room's the same the other way round; a start room
// meets the end room, and the middle rooms' doors span tiles 1–3 and meet every room.
const std::array<Along, 4> kStartSpans{{{3, 3}, {1, 1}, {1, 1}, {3, 3}}};
const std::array<Along, 4> kMiddleSpans{{{1, 3}, {1, 3}, {1, 3}, {1, 3}}};
const std::array<Along, 4> kEndSpans{{{1, 1}, {3, 3}, {3, 3}, {1, 1}}};

void useSpans(TablesFixture& data, const std::array<std::array<Along, 4>, 3>& spans) {
    for (int kind = 0; kind < 3; ++kind) {
        for (int mask = 1; mask < (kind == 0 ? 15 : 16); ++mask)
            data.room(kind, mask) = roomWithSpans(mask, data.sheet, spans[kind]);
    }
}

// Whether a door error pairs rooms of one kind: a start room named in the error of a start room.
bool pairsOneKind(const ConfigReport& report) {
    for (const Finding& finding : report.findings) {
        if (finding.message.find("does not meet") == std::string::npos) continue;
        for (const char* kind : {"startRooms_", "endRooms_"}) {
            if (finding.file.find(kind) != std::string::npos && finding.message.find(kind) != std::string::npos)
                return true;
        }
    }
    return false;
}

}  // namespace

TEST(RoomDataChecker, PairsDoorsOnlyOfRoomsThatCanLieSideBySide) {
    struct Case {
        const char* name;
        std::array<std::array<Along, 4>, 3> spans;  // start, middle, end
        bool errors;
    };
    const std::vector<Case> cases = {
        {"start rooms miss start rooms and end rooms end rooms", {kStartSpans, kMiddleSpans, kEndSpans}, false},
        // The end room's left door at row 3 misses the start room's right door at row 1.
        {"a start room and the end room miss", {kStartSpans, kMiddleSpans, kStartSpans}, true},
        // A middle room's left door at row 3 misses the right door of a middle room at row 1.
        {"middle rooms miss middle rooms", {kStartSpans, kStartSpans, kMiddleSpans}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TablesFixture data;
        useSpans(data, test.spans);
        const ConfigReport report = checkConfiguration(data.write());
        EXPECT_EQ(report.count(Severity::Error) > 0, test.errors) << listFindings(report);
        EXPECT_EQ(report.exitStatus(), test.errors ? 1 : 0) << listFindings(report);
        EXPECT_FALSE(pairsOneKind(report)) << listFindings(report);
    }
}

// A file listed both as a start room and as a middle room lies beside itself as a middle room.
TEST(RoomDataChecker, PairsAFileListedUnderTwoKindsByEachOfThem) {
    TablesFixture data;
    useSpans(data, {kStartSpans, kMiddleSpans, kEndSpans});
    const std::string shared = data.dir.path("rooms/shared_10.json");
    data.rooms[shared] = roomWithSpans(10, data.sheet, kStartSpans);
    data.entry(0, 10)["path"] = shared;
    data.entry(1, 10)["path"] = shared;
    const ConfigReport report = checkConfiguration(data.write());
    EXPECT_TRUE(hasFinding(report, Severity::Error, "shared_10.json", "does not meet")) << listFindings(report);
}

// --- Tiles left out before an entry ---

// The loader builds the tiles a row leaves out before an entry with that entry's properties; the
// checker says so at the entry, and only where the tiles keep them.
TEST(RoomDataChecker, WarnsWhereAnEntrysPropertiesSpreadOntoTheTilesLeftOutBeforeIt) {
    struct Case {
        const char* name;
        std::function<json(const TablesFixture&)> row;  // row 1 of middle room 7 (doors up, right, down)
        std::string subject;                            // the finding's key path; empty for no finding
        std::string message;
    };
    const auto rightDoor = [](const TablesFixture& d) { return tileAt(d, 2, {{"exit", 1}}); };
    const std::vector<Case> cases = {
        {"an exit spreads onto two tiles", [&](const TablesFixture& d) { return json::array({rightDoor(d)}); },
         "[\"rows\"[1][0].properties.exit]",
         "its \"exit\" 1 also applies to the 2 tiles left out before it (columns 0–1 of row 1), which become "
         "door tiles: write those tiles out to keep them plain"},
        {"loadRawImage 0 spreads onto one tile",
         [&](const TablesFixture& d) {
             return json::array({tileAt(d, 1, {{"loadRawImage", 0}}), rightDoor(d)});
         },
         "[\"rows\"[1][0].properties.loadRawImage]",
         "its \"loadRawImage\" 0 also applies to the tile left out before it (column 0 of row 1), which draws "
         "the default sheet \""},
        // A left-out tile has the one layer of the default sheet, so it keeps no other index.
        {"loadRawImage 1 stays with its entry",
         [&](const TablesFixture& d) {
             return json::array(
                 {{{"tile", 1}, {"sprites", {d.sheet, d.sheet}}, {"properties", {{"loadRawImage", 1}}}}, rightDoor(d)});
         },
         "", ""},
        {"the loader's own no-door stays with its entry",
         [&](const TablesFixture& d) {
             return json::array({tileAt(d, 1, {{"exit", -1}}), rightDoor(d)});
         },
         "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TablesFixture data;
        data.room(1, 7)["rows"][1] = test.row(data);
        const ConfigReport report = checkConfiguration(data.write());
        if (test.subject.empty()) {
            EXPECT_TRUE(report.findings.empty()) << listFindings(report);
        } else {
            EXPECT_TRUE(hasFinding(report, Severity::Warning, test.subject, test.message)) << listFindings(report);
            EXPECT_EQ(report.count(Severity::Warning), 1) << listFindings(report);
            EXPECT_EQ(report.exitStatus(), 0);
        }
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
        for (const auto& [file, mask] : kCatalogueDoors) rooms[file] = roomWithDoors(mask, "sheets/floor.png");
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
    EXPECT_EQ(report.mode, RoomSource::Catalogue);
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
         "VerticalCorridor.json", "its door tiles open up, but the catalogue gives it to rooms with doors up and down"},
        {"dead end that lacks the left door",
         [](CatalogueFixture& d) { d.rooms["middleRoom/HoleCross.json"] = roomWithDoors(7, "sheets/floor.png"); },
         "HoleCross.json", "but the catalogue gives it to rooms with doors up, right, down and left"},
        {"catalogue room of another size",
         [](CatalogueFixture& d) {
             d.rooms["startRoom/StartLeft.json"]["size"] = {3, 4};
         },
         "StartLeft.json", "is 48 × 64 pixels where 12 of the rooms are 48 × 48"},
        {"catalogue door off the span of the others",
         [](CatalogueFixture& d) {
             // The left door of the right-left corridor moved from row 1 to row 2.
             json& rows = d.rooms["middleRoom/HorizontalCorridor.json"]["rows"];
             rows[1] = json::array({{{"tile", 2}, {"sprites", {"sheets/floor.png"}}, {"properties", {{"exit", 1}}}}});
             rows[2] = json::array({{{"tile", 0}, {"sprites", {"sheets/floor.png"}}, {"properties", {{"exit", 3}}}}});
         },
         "HorizontalCorridor.json:1:", "its left door at row 2 (pixels 32–48) does not meet the right door of"},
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
        EXPECT_EQ(report.mode, RoomSource::Catalogue);
        EXPECT_TRUE(hasFinding(report, Severity::Error, broken.subject, broken.message)) << listFindings(report);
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
        EXPECT_EQ(asked[c.roomType][c.mask], c.asked) << "bounds " << c.bounds.minSize << ".." << c.bounds.maxSize
                                                      << " type " << c.roomType << " mask " << c.mask;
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
    EXPECT_EQ(runChecker({}, out, out), 0) << out.str();
    for (const char* path : {kMainConfigPath, kFixedConfigPath}) {
        const ConfigReport report = checkConfiguration(path);
        EXPECT_TRUE(report.findings.empty()) << path << "\n" << listFindings(report);
    }
    EXPECT_NE(out.str().find("basicDungeon/config.json: 148 room files"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("basicDongeon/config.json: 13 room files"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find('\033'), std::string::npos) << "colours only when asked for";
    std::ostringstream coloured;
    runChecker({}, coloured, coloured, ReportStyle{true});
    EXPECT_NE(coloured.str().find(std::string(ColorTerm::Green) + "[CHECK]"), std::string::npos);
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
    const std::string roomOnly = sound.roomPath(1, 5);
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
        {{roomOnly, soundPath}, 0},  // the room in question, not a configuration
        {{"--help"}, 0},
        {{"-v"}, 2},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(runChecker(c.arguments, out, out), c.status) << out.str();
    }
    const ConfigReport room = checkConfiguration(roomOnly);
    EXPECT_TRUE(room.isRoomFile);
    EXPECT_TRUE(hasFinding(room, Severity::Error,
                           "middleRooms_5.json:1:1:", "this is a room file, not a dungeon configuration"))
        << listFindings(room);
}

// The room files are checked on threads: the report is the same byte for byte whatever their
// number, and a fault still stands at its file's line.
TEST(RoomDataChecker, ReportsTheSameWhateverTheNumberOfThreads) {
    TablesFixture data;
    data.dir.write("rooms/broken.json", "{\n  \"size\": [3, 3],\n  \"sizeTile\": [16 16]\n}\n");
    data.entry(1, 5)["path"] = data.dir.path("rooms/broken.json");
    data.entry(1, 7)["path"] = data.dir.path("rooms/absent.json");
    data.room(2, 3)["colour"] = "red";
    data.room(0, 9)["rows"][1] = json::array({{{"tile", 0}, {"sprites", {data.dir.path("sheets/flor.png")}}}});
    data.room(1, 12)["rows"][2] = json::array({{{"tile", 1}, {"sprites", json::array()}}});
    decorate(data, 0);
    const std::string config = data.write();
    struct Run {
        std::string text;
        std::string json;
        int status = -1;
    };
    const auto runWith = [&](const char* threads) {
        setenv("CAIRNHOLT_CHECK_THREADS", threads, 1);
        Run run;
        std::ostringstream text;
        std::ostringstream asJson;
        run.status = runChecker({config}, text, text);
        runChecker({"--format", "json", config}, asJson, asJson);
        unsetenv("CAIRNHOLT_CHECK_THREADS");
        run.text = text.str();
        run.json = asJson.str();
        return run;
    };
    const Run alone = runWith("0");
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(alone.text.find("broken.json:3:19: error: room file is not JSON"), std::string::npos) << alone.text;
    for (const char* needle : {"absent.json\" does not exist", "unknown key \"colour\"", "flor.png\" cannot be read",
                               "no layer and no whole-sheet layer covers them"}) {
        EXPECT_NE(alone.text.find(needle), std::string::npos) << needle << "\n" << alone.text;
    }
    for (const char* threads : {"1", "8"}) {
        const Run run = runWith(threads);
        EXPECT_EQ(run.status, alone.status) << threads;
        EXPECT_EQ(run.text, alone.text) << threads << " threads";
        EXPECT_EQ(run.json, alone.json) << threads << " threads";
    }
}

TEST(RoomDataChecker, PrintsTheCoverageOneLinePerFindingAndASummary) {
    TablesFixture data;
    data.config["middleRooms"].erase(5);  // mask 6
    data.room(1, 5)["rows"][2] = json::array();
    std::ostringstream out;
    runChecker({data.write()}, out, out, ReportStyle{true});
    const std::string text = out.str();
    // Entries / sum of weights per kind; the middle rooms of mask 6 fall back to the error room.
    const std::string maskSix =
        std::string("  .RD.      6  1 / 1       ") + ColorTerm::Red + "Error.json  " + ColorTerm::Reset + "1 / 1\n";
    EXPECT_NE(text.find(maskSix), std::string::npos) << text;
    // file:line:column: error: message [key path], the label in colour.
    const std::string doorLine = std::string("config.json:197:16: ") + ColorTerm::Bold + ColorTerm::Red +
                                 "error:" + ColorTerm::Reset + " the door tiles of ";
    EXPECT_NE(text.find(doorLine), std::string::npos) << text;
    EXPECT_NE(text.find("open up, but its \"exits\" open up and down [\"middleRooms\"[4].exits]\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("errors, 0 warnings"), std::string::npos) << text;
}

// --- Places in the text, the command line, samples ---

TEST(CheckerSourceMap, PlacesEveryValueAndKeyAtItsLineAndColumn) {
    // A number is only known to end when the byte after it is read: the places after 7 and 22 show
    // that the count does not run one byte ahead. The key "a" is written twice; the last counts.
    const std::string text =
        "{\n"
        "  \"a\": 1,\n"
        "  \"list\": [7], \"n\": [1,22],\n"
        "     \"o\": {\"k\": \"v\"},\n"
        "  \"a\": [true, null]\n"
        "}";
    const SourceDocument document = SourceDocument::fromText("t.json", text);
    ASSERT_TRUE(document.parsed());
    struct Case {
        const char* pointer;
        bool key;
        int line;
        int column;
    };
    const Case cases[] = {
        {"", false, 1, 1},      {"/list", true, 3, 3},  {"/list/0", false, 3, 12}, {"/n", true, 3, 16},
        {"/n/1", false, 3, 24}, {"/o", true, 4, 6},     {"/o/k", true, 4, 12},     {"/o/k", false, 4, 17},
        {"/a", true, 5, 3},     {"/a/1", false, 5, 15}, {"/absent", false, 1, 1},  {"/a/9", false, 5, 8},
    };
    for (const Case& c : cases) {
        const SourcePlace place = c.key ? document.keyAt(JsonPath(c.pointer)) : document.valueAt(JsonPath(c.pointer));
        EXPECT_EQ(place.line, c.line) << c.pointer << (c.key ? " key" : "");
        EXPECT_EQ(place.column, c.column) << c.pointer << (c.key ? " key" : "");
    }
    EXPECT_EQ(document.value["a"], json::array({true, nullptr}));
    ASSERT_EQ(document.notes.size(), 1u);
    EXPECT_EQ(document.notes[0].line, 5);
    EXPECT_EQ(keyPath(JsonPath("/middleRooms/90/rarety")), "\"middleRooms\"[90].rarety");
}

// A room in the plain form the tools write is read without a tree of places: the places its scan
// knows, and those it leaves to a second reading, are the ones the full reading gives.
TEST(CheckerSourceMap, PlacesAPlainRoomAsTheFullReadingDoes) {
    TempDir dir;
    const std::string text =
        "{\n"
        "  \"size\": [3, 2], \"sizeTile\": [16, 16],\n"
        "  \"defaultTexture\": \"floor.png\",\n"
        "  \"rows\": [\n"
        "    [ {\"tile\": 0, \"sprites\": [\"a.png\", \"b.png\"]},\n"
        "      {\"tile\": 2, \"sprites\": [], \"properties\": {\"exit\": 7}} ],\n"
        "    [\n"
        "      {\"sprites\": [\"c.png\"], \"tile\": 1} ]\n"
        "  ]\n"
        "}\n";
    const std::string path = dir.write("plain.json", text);
    bool plain = false;
    const SourceDocument quick = readRoomDocument(path, &plain);
    ASSERT_TRUE(plain);
    const SourceDocument full = SourceDocument::fromText(path, text);
    ASSERT_EQ(quick.value, full.value);
    EXPECT_TRUE(quick.notes.empty());
    const char* const pointers[] = {"",
                                    "/size",
                                    "/sizeTile/1",
                                    "/defaultTexture",
                                    "/rows",
                                    "/rows/1",
                                    "/rows/0/1",
                                    "/rows/0/0/sprites/1",
                                    "/rows/1/0/sprites/0",
                                    "/rows/0/1/properties/exit",
                                    "/rows/0/0/sprites/2",  // past the end: the nearest enclosing value
                                    "/rows/2/0",
                                    "/rows/01/0",
                                    "/rows/0/5/sprites/0"};
    for (const char* pointer : pointers) {
        const JsonPath at(pointer);
        EXPECT_EQ(quick.valueAt(at).line, full.valueAt(at).line) << pointer;
        EXPECT_EQ(quick.valueAt(at).column, full.valueAt(at).column) << pointer;
        EXPECT_EQ(quick.keyAt(at).column, full.keyAt(at).column) << pointer;
    }
    // Anything the scan does not take is read in full, with its notes.
    const std::string noted = dir.write("noted.json", text + "trailing");
    const std::string unknownKey = dir.write("unknown.json", "{\"size\": [3, 2], \"colour\": 1}");
    for (const std::string& other : {noted, unknownKey}) {
        readRoomDocument(other, &plain);
        EXPECT_FALSE(plain) << other;
    }
    EXPECT_EQ(readRoomDocument(noted).notes.size(), 1u);
}

TEST(CheckerSourceMap, ReadsOneValueLikeTheProgramsAndPlacesWhatIsWrong) {
    struct Case {
        const char* fault;
        std::string text;
        bool parsed;
        int line;  // of the syntax error, or of the one note
        int column;
    };
    const Case cases[] = {
        {"trailing text", "[1]\n  x", true, 2, 3},
        {"byte order mark", "\xEF\xBB\xBF{\"a\": 1}", true, 0, 0},
        {"bad literal", "{\n \"a\": tru }", false, 2, 7},
        {"empty file", "", false, 1, 1},
        {"comment", "{} // fine after the value", true, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const SourceDocument document = SourceDocument::fromText("t.json", c.text);
        EXPECT_EQ(document.parsed(), c.parsed);
        const SourcePlace place =
            c.parsed ? (document.notes.empty() ? SourcePlace{}
                                               : SourcePlace{document.notes[0].line, document.notes[0].column})
                     : document.syntaxPlace;
        EXPECT_EQ(place.line, c.line);
        EXPECT_EQ(place.column, c.column);
    }
    // Columns count characters as editors show them: the byte order mark is none of them.
    EXPECT_EQ(SourceDocument::fromText("t.json", "\xEF\xBB\xBF{\"a\": 1}").valueAt(JsonPath("/a")).column, 7);
    EXPECT_EQ(readRoomDocument("/").openProblem, "is a directory");
    EXPECT_EQ(readRoomDocument("/no/such/file.json").openProblem, "does not exist");
    // Past the programs' own budgets: a room file of 4 MiB, a configuration of 32 MiB.
    TempDir dir;
    const std::string huge = dir.write("huge.json", "[]");
    std::filesystem::resize_file(huge, mapFile::kMaxRoomFileBytes + 1);  // sparse: takes no room on the disk
    EXPECT_EQ(readRoomDocument(huge).openProblem,
              "is 4194305 bytes long, more than the 4194304 bytes a room file may hold");
    EXPECT_TRUE(readRoomDocument(huge).tooLong);
    EXPECT_TRUE(readConfigurationDocument(huge).parsed());
    std::filesystem::resize_file(huge, kMaxConfigurationBytes + 1);
    EXPECT_EQ(readConfigurationDocument(huge).openProblem,
              "is 33554433 bytes long, more than the 33554432 bytes a configuration may hold");
}

TEST(CheckerCommandLine, TakesOptionsAndTellsUsageErrorsOnStandardError) {
    TablesFixture data;
    const std::string config = data.write();
    // A file whose name starts with a dash, in the working directory, with the missing image there.
    const std::string dashed = data.dir.write("-dashed.json", data.config.dump());
    data.dir.sheet("assets/mapData/assets/default/Missing.png", 16, 16);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(data.dir.root);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        bool usageError;
    };
    const std::vector<Case> cases = {
        {{"--format", "json", config}, 0, false},
        {{"--format=json", config}, 0, false},
        {{"--format", "xml", config}, 2, true},
        {{"--format"}, 2, true},
        {{"--", "-dashed.json"}, 0, false},
        {{"-dashed.json"}, 2, true},
        {{"--seed", "3", config}, 2, true},
        {{"--sample", "0", config}, 2, true},
        {{"--sample", "2", "--seed", "x", config}, 2, true},
        {{"--sample", "2", "--seed", "5", config}, 0, false},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runChecker(c.arguments, out, err), c.status) << c.arguments[0] << "\n" << err.str();
        EXPECT_EQ(!err.str().empty(), c.usageError) << c.arguments[0] << "\n" << err.str();
        if (c.usageError) {
            EXPECT_NE(err.str().find("usage: cairnholt_check"), std::string::npos);
        }
    }
    std::filesystem::current_path(previous);
}

TEST(CheckerCommandLine, PrintsFindingsAsJsonForEditors) {
    TablesFixture data;
    data.entry(1, 5)["rarety"] = "3";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runChecker({"--format", "json", data.write()}, out, err), 1);
    const json report = json::parse(out.str());
    const json& findings = report["configurations"][0]["findings"];
    const auto weight = std::find_if(findings.begin(), findings.end(), [](const json& f) {
        return f.value("keyPath", "") == "\"middleRooms\"[4].rarety";
    });
    ASSERT_NE(weight, findings.end()) << out.str();
    EXPECT_EQ((*weight)["severity"], "error");
    EXPECT_GT((*weight)["line"].get<int>(), 1);
    EXPECT_GT((*weight)["column"].get<int>(), 1);
    EXPECT_EQ(out.str().find('\033'), std::string::npos);
}

TEST(CheckerCommandLine, PrintsControlCharactersOfTheDataEscaped) {
    TablesFixture data;
    data.entry(1, 5)["path"] = data.dir.path("\x1b[2Jgone\n.json");
    std::ostringstream out;
    runChecker({data.write()}, out, out, ReportStyle{false});
    EXPECT_EQ(out.str().find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.str().find("\\u001b[2Jgone\\u000a.json\" does not exist"), std::string::npos) << out.str();
}

TEST(CheckerCommandLine, ColoursNeverWithNoColour) {
    setenv("NO_COLOR", "1", 1);
    EXPECT_FALSE(coloursWantedOn(STDOUT_FILENO));
    unsetenv("NO_COLOR");
}

TEST(CheckerSample, LaysOutDungeonsAsTheGameWouldFromOneSeed) {
    TablesFixture data;
    // A second start room with doors up and right: both share that list's draws.
    data.config["startRooms"].push_back(data.entry(0, 3));
    data.config["startRooms"].back()["path"] = data.roomPath(0, 5);
    const std::string config = data.write();
    const Sample first = sampleDungeons(config, 40, 11);
    const Sample again = sampleDungeons(config, 40, 11);
    ASSERT_TRUE(first.failure.empty()) << first.failure;
    ASSERT_EQ(first.dungeons.size(), 40u);
    for (std::size_t i = 0; i < first.dungeons.size(); ++i) {
        const SampledDungeon& dungeon = first.dungeons[i];
        EXPECT_EQ(dungeon.width, 3);
        ASSERT_EQ(dungeon.rooms.size(), again.dungeons[i].rooms.size());
        int starts = 0;
        for (std::size_t r = 0; r < dungeon.rooms.size(); ++r) {
            const SampledRoom& room = dungeon.rooms[r];
            EXPECT_EQ(room.path, again.dungeons[i].rooms[r].path);
            starts += room.roomType == kindNumber(RoomKind::Start) ? 1 : 0;
            // Every room gets a file listed for its kind and its exact doors.
            if (!(room.roomType == kindNumber(RoomKind::Start) && room.mask == 3)) {
                EXPECT_EQ(room.path, data.roomPath(room.roomType, room.mask));
            }
        }
        EXPECT_EQ(starts, 1);
    }
    // The start room with doors on all four sides is listed, but no border cell asks for it.
    const auto share = [&](const std::string& path) {
        const auto found =
            std::find_if(first.shares.begin(), first.shares.end(), [&](const RoomShare& s) { return s.path == path; });
        return found == first.shares.end() ? -1 : found->dungeons;
    };
    EXPECT_EQ(share(data.roomPath(0, 15)), -1);
    EXPECT_GE(share(data.roomPath(1, 15)), 0);
    EXPECT_GT(share(data.roomPath(0, 5)) + share(data.roomPath(0, 3)), 0);
    // Another seed, other dungeons.
    const auto starts = [](const Sample& sample) {
        std::vector<std::pair<int, int>> cells;
        for (const SampledDungeon& dungeon : sample.dungeons) {
            for (const SampledRoom& room : dungeon.rooms) {
                if (room.roomType == kindNumber(RoomKind::Start)) cells.emplace_back(room.x, room.y);
            }
        }
        return cells;
    };
    EXPECT_NE(starts(first), starts(sampleDungeons(config, 40, 12)));
}

TEST(CheckerSample, FurnishesASizeOnlyConfigurationFromTheCatalogue) {
    const Sample sample = sampleDungeons(kFixedConfigPath, 10, 3);
    ASSERT_TRUE(sample.failure.empty()) << sample.failure;
    for (const SampledDungeon& dungeon : sample.dungeons) {
        for (const SampledRoom& room : dungeon.rooms) {
            EXPECT_EQ(room.path, cataloguePath(static_cast<RoomKind>(room.roomType), exitsOf(room.mask)));
        }
    }
    EXPECT_EQ(sample.shares.front().dungeons, 10);  // the start room is in every dungeon
    EXPECT_EQ(sampleDungeons("/no/config.json", 1, 0).failure, "the configuration file does not exist");
}

// The faulty fixtures that the JSON Schemas refuse too (tests/schema/validateSchemas.py).
TEST(RoomDataChecker, NamesTheFaultsOfTheFixturesTheSchemasRefuse) {
    struct Case {
        const char* file;
        std::string place;
        std::string message;
    };
    const Case cases[] = {
        {"room_spriteKey.json", "room_spriteKey.json:6:19:", "did you mean \"sprites\"?"},
        {"room_exitString.json",
         "room_exitString.json:8:102:", "\"exit\" must be a number from 0 to 3, not the string \"1\""},
        {"config_weightString.json", "config_weightString.json:5:82:", "\"rarety\" must be a number"},
        {"config_shortExits.json", "config_shortExits.json:5:58:", "\"exits\" has 3 values where 4"},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("tests/fixtures/check/") + c.file;
        Findings findings;
        if (std::string(c.file).rfind("room_", 0) == 0) {
            SheetProbe sheets;
            findings = checkRoomFile(path, sheets).findings;
        } else {
            findings = checkConfiguration(path).findings;
        }
        const bool named = std::any_of(findings.begin(), findings.end(), [&](const Finding& finding) {
            return finding.severity == Severity::Error && findingLine(finding).find(c.place) != std::string::npos &&
                   finding.message.find(c.message) != std::string::npos;
        });
        std::string all;
        for (const Finding& finding : findings) all += findingLine(finding) + "\n";
        EXPECT_TRUE(named) << c.file << "\n" << all;
    }
}

TEST(CheckerPictures, DrawsTheRoomWithItsDoorsMarkedAndTheContactSheet) {
    TablesFixture data;
    const std::string config = data.write();
    const std::string room = data.roomPath(1, 10);  // doors right and left, on row 1
    const std::string roomOut = data.dir.path("room.png");
    const std::string sheetOut = data.dir.path("sheet.png");
    std::ostringstream out;
    EXPECT_EQ(runChecker({"--render", roomOut, "--seed", "4", room, config}, out, out), 0) << out.str();
    EXPECT_NE(out.str().find("[RENDER] wrote " + roomOut + " (seed 4)"), std::string::npos) << out.str();
    Image picture = LoadImage(roomOut.c_str());
    ASSERT_EQ(picture.width, 48);
    ASSERT_EQ(picture.height, 48);
    // The outline of the left door tile (row 1, column 0), and the floor inside it as drawn.
    const Color mark = GetImageColor(picture, 0, 16);
    EXPECT_EQ(mark.r, 255);
    EXPECT_EQ(mark.g, 214);
    const RoomPicture drawn = drawRoomPicture(room, RoomOrigin{DungeonSeed{4}, 0, 0});
    const Color inside = GetImageColor(picture, 8, 24);
    const std::uint8_t* expected = drawn.image.at(8, 24);
    EXPECT_EQ(ColorToInt(inside), ColorToInt(Color{expected[0], expected[1], expected[2], expected[3]}));
    UnloadImage(picture);

    EXPECT_EQ(runChecker({"--render", sheetOut, "--neighbours", room, config}, out, out), 0);
    EXPECT_EQ(runChecker({"--render", sheetOut, config}, out, out), 0);
    Image sheet = LoadImage(sheetOut.c_str());
    EXPECT_GT(sheet.height, 44 * 10);  // a line for every kind and door mask asked for
    UnloadImage(sheet);
    std::ostringstream refused;
    EXPECT_EQ(runChecker({"--render", data.dir.path("no/such/folder/x.png"), config}, refused, refused), 2);
    EXPECT_NE(refused.str().find("cannot write"), std::string::npos) << refused.str();
    EXPECT_EQ(runChecker({"--neighbours", config}, refused, refused), 2);
}

// Beside a start room the picture shows only rooms of its own configuration that can lie there:
// neither the start rooms, whose left doors miss its right door, nor the rooms of another
// configuration, whose left doors miss it as well.
TEST(CheckerPictures, DrawsBesideARoomOnlyRoomsOfItsConfigurationThatCanLieThere) {
    TablesFixture data;
    useSpans(data, {kStartSpans, kMiddleSpans, kEndSpans});
    const std::string config = data.write();
    TablesFixture other;
    useSpans(other, {kStartSpans, kStartSpans, kStartSpans});
    const std::string otherConfig = other.write();
    const std::string room = data.roomPath(0, 2);  // a start room with its right door at row 1
    const std::string out = data.dir.path("neighbours.png");
    std::ostringstream text;
    // The other configuration's door errors are about its own rooms, not this one: status 0.
    ASSERT_EQ(runChecker({"--render", out, "--neighbours", room, config, otherConfig}, text, text), 0) << text.str();
    Image picture = LoadImage(out.c_str());
    ASSERT_EQ(picture.width, 3 * 80);
    // The room to the right stands at (80 + 80), level with the room, whose row is the last (it has
    // no door up or down) below the bands of the labels; its left door tile at row 1 is outlined.
    const int roomTop = picture.height - 80;
    const Color mark = GetImageColor(picture, 160, roomTop + 16 + 2);
    EXPECT_EQ(mark.r, 255);
    EXPECT_EQ(mark.g, 214);
    UnloadImage(picture);
}

// A row that leaves out the tiles before its bottom door makes them door tiles too, as the game
// loads them: the picture outlines them, and only them.
TEST(CheckerPictures, OutlinesTheTilesLeftOutBeforeADoorAsDoors) {
    TablesFixture data;
    data.room(1, 4)["rows"][2] = json::array({tileAt(data, 1, {{"exit", 2}})});
    const std::string config = data.write();
    const std::string out = data.dir.path("room.png");
    std::ostringstream text;
    ASSERT_EQ(runChecker({"--render", out, data.roomPath(1, 4), config}, text, text), 0) << text.str();
    EXPECT_NE(text.str().find("also applies to the tile left out before it (column 0 of row 2)"), std::string::npos)
        << text.str();
    Image picture = LoadImage(out.c_str());
    ASSERT_EQ(picture.width, 48);
    const auto marked = [&](int x, int y) {
        const Color colour = GetImageColor(picture, x, y);
        return colour.r == 255 && colour.g == 214 && colour.b == 64;
    };
    EXPECT_TRUE(marked(8, 32));   // column 0, left out
    EXPECT_TRUE(marked(24, 32));  // column 1, the entry
    EXPECT_FALSE(marked(40, 32));
    EXPECT_FALSE(marked(8, 16));  // the row above
    UnloadImage(picture);
}

// Every value of every shipped file is placed at the byte that starts it: a check of the places
// against the real data, whatever its layout.
TEST(CheckerSourceMap, PlacesEveryValueOfTheShippedDataAtItsFirstByte) {
    for (const auto& file : std::filesystem::recursive_directory_iterator("assets/mapData/maps")) {
        if (file.path().extension() != ".json") continue;
        std::ifstream stream(file.path());
        const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        std::vector<std::size_t> lineStarts{0};
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '\n') lineStarts.push_back(at + 1);
        }
        const SourceDocument document = SourceDocument::fromText(file.path().string(), text);
        ASSERT_TRUE(document.parsed()) << file.path();
        int checked = 0;
        std::function<void(const json&, const JsonPath&)> visit = [&](const json& value, const JsonPath& at) {
            const SourcePlace place = document.valueAt(at);
            const char first = text[lineStarts[place.line - 1] + place.column - 1];
            const char expected = value.is_object()    ? '{'
                                  : value.is_array()   ? '['
                                  : value.is_string()  ? '"'
                                  : value.is_boolean() ? (value.get<bool>() ? 't' : 'f')
                                  : value.is_null()    ? 'n'
                                                       : value.dump()[0];
            ASSERT_EQ(first, expected) << file.path() << " " << at.to_string();
            ++checked;
            if (value.is_object()) {
                for (const auto& item : value.items()) {
                    const SourcePlace key = document.keyAt(at / item.key());
                    ASSERT_EQ(text.compare(lineStarts[key.line - 1] + key.column - 1, item.key().size() + 2,
                                           "\"" + item.key() + "\""),
                              0)
                        << file.path() << " " << (at / item.key()).to_string();
                    visit(item.value(), at / item.key());
                }
            } else if (value.is_array()) {
                for (std::size_t i = 0; i < value.size(); ++i) visit(value[i], at / i);
            }
        };
        visit(document.value, JsonPath());
        EXPECT_GT(checked, 1) << file.path();
    }
}

// The picture of one room reports only what concerns that room: the findings in its own file and
// those that name it, not the faults of the other rooms of its configuration.
TEST(CheckerPictures, ReportsOnlyWhatConcernsTheRoomDrawn) {
    TablesFixture data;
    data.room(1, 8)["colour"] = "red";  // the room drawn: a key of its own that the loader ignores
    data.room(1, 5)["colour"] = "red";  // another room's fault
    // A start room whose right door, a row lower than every other, misses the left doors of the
    // middle rooms, the room drawn among the first it names.
    data.room(0, 2)["rows"][1] = json::array({tileAt(data, 0), tileAt(data, 1)});
    data.room(0, 2)["rows"][2] = json::array({tileAt(data, 0), tileAt(data, 1), tileAt(data, 2, {{"exit", 1}})});
    const std::string config = data.write();
    const std::string out = data.dir.path("room.png");
    std::ostringstream text;
    EXPECT_EQ(runChecker({"--render", out, data.roomPath(1, 8), config}, text, text), 1) << text.str();
    const std::string report = text.str();
    EXPECT_NE(report.find("middleRooms_8.json:1:"), std::string::npos) << report;  // its own warning
    EXPECT_NE(report.find("startRooms_2.json:"), std::string::npos) << report;     // the door that names it
    EXPECT_NE(report.find("does not meet the left door of"), std::string::npos) << report;
    EXPECT_EQ(report.find("middleRooms_5.json"), std::string::npos) << report;
    EXPECT_EQ(report.find("its right door spans"), std::string::npos) << report;  // the start room's alone
    EXPECT_EQ(report.find("(entries / sum of weights)"), std::string::npos) << report;
    EXPECT_NE(report.find("listed as a middle room with doors left (weight 1)"), std::string::npos) << report;
    EXPECT_NE(report.find("1 error, 1 warning about this room"), std::string::npos) << report;
    // The same findings in JSON, for editors.
    std::ostringstream asJson;
    EXPECT_EQ(runChecker({"--format", "json", "--render", out, data.roomPath(1, 8), config}, asJson, asJson), 1);
    const json document = json::parse(asJson.str());
    const json& checked = document["configurations"][0];
    EXPECT_TRUE(checked["listsRoom"].get<bool>());
    ASSERT_EQ(checked["findings"].size(), 2u) << asJson.str();
    EXPECT_EQ(checked["errors"], 1);

    // The other room, faults of its own aside, is sound: status 0, although the configuration has errors.
    std::ostringstream other;
    EXPECT_EQ(runChecker({"--render", out, data.roomPath(1, 4), config}, other, other), 0) << other.str();
    EXPECT_EQ(other.str().find("error:"), std::string::npos) << other.str();

    // A room that no configuration lists is checked as a file of its own.
    json aloneRoom = data.room(1, 4);
    aloneRoom["colour"] = "red";
    const std::string alone = data.dir.write("alone.json", aloneRoom.dump());
    std::ostringstream unlisted;
    EXPECT_EQ(runChecker({"--render", out, alone, config}, unlisted, unlisted), 0) << unlisted.str();
    EXPECT_NE(unlisted.str().find("not listed there"), std::string::npos) << unlisted.str();
    EXPECT_NE(unlisted.str().find("alone.json on its own"), std::string::npos) << unlisted.str();
    EXPECT_NE(unlisted.str().find("alone.json:1:"), std::string::npos) << unlisted.str();
}

// A room file given without --render is checked as the room drawn is: what concerns it in each
// configuration, or the room on its own where none lists it; nothing is written.
TEST(RoomDataChecker, ChecksARoomFileGivenAloneOrWithItsConfigurations) {
    TablesFixture data;
    data.room(1, 8)["colour"] = "red";
    data.room(1, 5)["colour"] = "red";  // another room's fault
    data.room(0, 2)["rows"][1] = json::array({tileAt(data, 0), tileAt(data, 1)});
    data.room(0, 2)["rows"][2] = json::array({tileAt(data, 0), tileAt(data, 1), tileAt(data, 2, {{"exit", 1}})});
    const std::string config = data.write();
    std::ostringstream text;
    EXPECT_EQ(runChecker({data.roomPath(1, 8), config}, text, text), 1) << text.str();
    EXPECT_NE(text.str().find("does not meet the left door of"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("middleRooms_5.json"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("1 error, 1 warning about this room"), std::string::npos) << text.str();

    // Alone, against the shipped configurations that do not list it: its own file's faults.
    json brokenRoom = data.room(1, 4);
    brokenRoom["rows"][0][0]["properties"] = {{"exit", 7}};
    const std::string alone = data.dir.write("alone.json", brokenRoom.dump());
    std::ostringstream unlisted;
    EXPECT_EQ(runChecker({alone}, unlisted, unlisted), 1) << unlisted.str();
    EXPECT_NE(unlisted.str().find("alone.json on its own"), std::string::npos) << unlisted.str();
    EXPECT_NE(unlisted.str().find("alone.json:1:"), std::string::npos) << unlisted.str();
    EXPECT_EQ(unlisted.str().find("not a configuration"), std::string::npos) << unlisted.str();
    EXPECT_FALSE(std::filesystem::exists(data.dir.path("room.png")));
}

// --- Scaffolding ---

TEST(NewRoom, ReadsTheDoorLettersInAnyOrderAndCase) {
    struct Case {
        const char* letters;
        int mask;             // 0 where refused
        const char* problem;  // part of the refusal
    };
    const Case cases[] = {
        {"U", 1, ""},          {"RL", 10, ""},       {"lr", 10, ""},
        {"URDL", 15, ""},      {"DU", 5, ""},        {"", 0, "at least one"},
        {"X", 0, "not \"X\""}, {"UU", 0, "U twice"}, {"U R", 0, "not \" \""},
    };
    for (const Case& c : cases) {
        const DoorLetters read = readDoorLetters(c.letters);
        EXPECT_EQ(read.problem.empty() ? read.mask : 0, c.mask) << c.letters;
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << c.letters << ": " << read.problem;
    }
}

// The commands --coverage lists for the masks a configuration lacks write rooms that, once listed,
// leave the configuration with no finding at all: their doors meet every room beside them.
TEST(NewRoom, CoverageListsTheMissingMasksAndItsCommandsWriteRoomsThatPass) {
    TablesFixture data;
    json& starts = data.config["startRooms"];
    json& middles = data.config["middleRooms"];
    starts.erase(starts.begin() + 1);    // start room, doors right (mask 2)
    middles.erase(middles.begin() + 9);  // middle room, doors right and left (mask 10)
    const std::string config = data.write();
    std::ostringstream listing;
    ASSERT_EQ(runChecker({"--coverage", config}, listing, listing, {}, "check"), 1) << listing.str();
    std::vector<std::vector<std::string>> commands;
    std::istringstream lines(listing.str());
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("check --new-room ");
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 6));
        commands.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
    }
    ASSERT_EQ(commands.size(), 2u) << listing.str();
    EXPECT_NE(listing.str().find("start  .R..  mask 2"), std::string::npos) << listing.str();
    EXPECT_NE(listing.str().find("--doors RL --like " + data.roomPath(1, 1)), std::string::npos) << listing.str();
    for (const std::vector<std::string>& command : commands) {
        std::ostringstream out;
        ASSERT_EQ(runChecker(command, out, out), 0) << out.str();
        const std::string path = command[1];
        SheetProbe sheets;
        const RoomFileReport room = checkRoomFile(path, sheets);
        EXPECT_TRUE(room.loaded) << path;
        EXPECT_TRUE(room.findings.empty()) << path;
        const Exits exits = exitsOf(readDoorLetters(command[3]).mask);
        json& list = std::filesystem::path(path).filename().string().rfind("Start", 0) == 0 ? starts : middles;
        list.push_back(
            {{"path", path},
             {"exits", {exits.open[0] ? 1 : 0, exits.open[1] ? 1 : 0, exits.open[2] ? 1 : 0, exits.open[3] ? 1 : 0}},
             {"rarety", 1}});
    }
    const ConfigReport report = checkConfiguration(data.write());
    EXPECT_TRUE(report.findings.empty()) << listFindings(report);
    std::ostringstream complete;
    EXPECT_EQ(runChecker({"--coverage", data.dir.path("config.json")}, complete, complete), 0) << complete.str();
    EXPECT_NE(complete.str().find("has a room"), std::string::npos) << complete.str();
}

// A room of the shipped sheets and size, with no --like, meets the shipped rooms: listed in a copy
// of the shipped configuration it adds no finding.
TEST(NewRoom, AShippedStyleRoomPassesWithTheShippedConfiguration) {
    TempDir dir;
    const std::string room = dir.path("Vestibule_URDL.json");
    std::ostringstream out;
    ASSERT_EQ(runChecker({"--new-room", room, "--doors", "URDL"}, out, out), 0) << out.str();
    EXPECT_NE(out.str().find("20 × 15 tiles of 32 × 32 pixels, doors up (columns 9–10), right (rows 6–8)"),
              std::string::npos)
        << out.str();
    json config = jsonRead::readFile(kMainConfigPath);
    config["middleRooms"].push_back({{"path", room}, {"exits", {1, 1, 1, 1}}, {"rarety", 1}});
    const ConfigReport report = checkConfiguration(dir.write("config.json", config.dump()));
    EXPECT_TRUE(report.findings.empty()) << listFindings(report);
    EXPECT_EQ(report.exitStatus(), 0);
}

// The folders of a new room are made as `mkdir -p` makes them, and said; a file in the way of one
// is named with the system's reason, and nothing is made.
TEST(NewRoom, MakesTheMissingFoldersOfItsPathAndSaysSo) {
    TablesFixture data;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runChecker({"--new-room", data.dir.path("my/rooms/Vault_U.json"), "--doors", "U"}, out, err), 0)
        << err.str();
    EXPECT_NE(out.str().find("[NEW ROOM] made the folder " + data.dir.path("my") + "\n[NEW ROOM] made the folder " +
                             data.dir.path("my/rooms") + "\n"),
              std::string::npos)
        << out.str();
    SheetProbe sheets;
    EXPECT_TRUE(checkRoomFile(data.dir.path("my/rooms/Vault_U.json"), sheets).loaded);

    data.dir.write("plain", "a file");
    std::ostringstream refusedOut;
    EXPECT_EQ(runChecker({"--new-room", data.dir.path("plain/rooms/r.json"), "--doors", "U"}, refusedOut, err), 2);
    EXPECT_NE(err.str().find("cannot make the folder " + data.dir.path("plain/rooms") + ": Not a directory"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(refusedOut.str(), "");
}

// A file already at the path is left as it is, unless --force is given; the room --like takes
// after is never replaced, --force or not.
TEST(NewRoom, RefusesToWriteOverAFileUnlessForcedAndNeverOverTheRoomItTakesAfter) {
    TablesFixture data;
    const std::string config = data.write();
    const std::string taken = data.dir.write("taken.json", "keep me");
    const auto contents = [](const std::string& path) {
        std::ifstream file(path);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runChecker({"--new-room", taken, "--doors", "U", config}, out, err, {}, "check"), 2);
    EXPECT_NE(err.str().find("check: " + taken + " already exists: give another path, or --force to replace it"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(contents(taken), "keep me");
    const std::string like = data.roomPath(1, 15);
    const std::string before = contents(like);
    EXPECT_EQ(runChecker({"--new-room", like, "--doors", "U", "--like", like, "--force"}, out, err), 2);
    EXPECT_NE(err.str().find("is the room --like takes after"), std::string::npos) << err.str();
    EXPECT_EQ(contents(like), before);
    // --force replaces an earlier room, never a file the run reads: the configuration, a room it lists.
    for (const std::string& input : {config, like}) {
        const std::string kept = contents(input);
        std::ostringstream refused;
        EXPECT_EQ(runChecker({"--new-room", input, "--doors", "U", "--force", config}, out, refused), 2);
        EXPECT_NE(refused.str().find("cannot write \"" + input + "\": this run reads it"), std::string::npos)
            << refused.str();
        EXPECT_EQ(contents(input), kept);
    }

    EXPECT_EQ(runChecker({"--new-room", taken, "--doors", "U", "--force", config}, out, err), 0) << err.str();
    SheetProbe sheets;
    EXPECT_TRUE(checkRoomFile(taken, sheets).loaded);
    for (const auto& file : std::filesystem::directory_iterator(data.dir.root)) {
        EXPECT_EQ(file.path().filename().string().rfind("taken.json.", 0), std::string::npos) << file.path();
    }
    // Options that belong together, or not.
    for (const std::vector<std::string>& wrong :
         std::vector<std::vector<std::string>>{{"--new-room", "r.json"},
                                               {"--doors", "U"},
                                               {"--force"},
                                               {"--new-room", "r.json", "--doors", "Q"},
                                               {"--new-room", "r.json", "--doors", "U", "--format", "json"},
                                               {"--coverage", config, "--sample", "3"}}) {
        std::ostringstream refused;
        EXPECT_EQ(runChecker(wrong, refused, refused), 2) << wrong.front();
        EXPECT_FALSE(std::filesystem::exists("r.json"));
    }
}

// --- Labels of the pictures ---

namespace {

// One pixel per character, so that widths read as lengths.
int characterCount(std::string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

TEST(PictureLabels, ShortenNamesInTheMiddleAndWrapWordsKeepingTheVerdictWhole) {
    struct Case {
        std::vector<LabelPart> parts;
        int width;
        std::vector<std::string> lines;
    };
    using Kind = LabelPart::Kind;
    const Case cases[] = {
        {{{Kind::Name, "Hall_RL.json"}}, 20, {"Hall_RL.json"}},
        // The end, with the doors, keeps more than the beginning.
        {{{Kind::Name, "RuinedEntrance_UR.json"}}, 12, {"Rui…_UR.json"}},
        {{{Kind::Name, "Gänge_URDL.json"}}, 9, {"Gä…L.json"}},  // never half a character
        {{{Kind::Words, "25 rooms can lie to the left; shown:"},
          {Kind::Name, "RuinedEntrance_UR.json:"},
          {Kind::Whole, "the openings do not meet"}},
         26,
         {"25 rooms can lie to the", "left; shown:", "RuinedEntrance_UR.json:", "the openings do not meet"}},
        // A verdict wider than a line wraps at its spaces after all.
        {{{Kind::Whole, "the openings do not meet"}}, 12, {"the openings", "do not meet"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = wrapLabel(c.parts, c.width, characterCount);
        EXPECT_EQ(lines, c.lines) << c.parts.front().text;
        for (const std::string& line : lines) EXPECT_LE(characterCount(line), c.width) << line;
    }
    EXPECT_EQ(sheetLabel("40%", "RuinedEntrance_UR.json", 20, characterCount),
              std::vector<std::string>{"40%  Ruin…ce_UR.json"});
    EXPECT_EQ(sheetLabel("40%", "rooms/a/start_R.json", 20, characterCount),
              (std::vector<std::string>{"40%  start_R.json", "rooms/a/"}));
}

TEST(PictureLabels, NameRoomsByTheirFolderWhereFileNamesRepeat) {
    const std::map<std::string, std::string> names =
        pictureNames({"rooms/a/start_R.json", "rooms/b/start_R.json", "rooms/c/Hall_RL.json", "rooms/c/Hall_RL.json"});
    EXPECT_EQ(names.at("rooms/a/start_R.json"), "rooms/a/start_R.json");
    EXPECT_EQ(names.at("rooms/b/start_R.json"), "rooms/b/start_R.json");
    EXPECT_EQ(names.at("rooms/c/Hall_RL.json"), "Hall_RL.json");  // the same room twice is no repeat
}

// The contact sheet names rooms whose file names repeat with their folder, on a line of its own
// below each label: every line of rooms grows by a line of text.
TEST(PictureLabels, TheContactSheetGivesEveryLabelALineForTheFolderWhereNamesRepeat) {
    TablesFixture data;
    const std::string sheet = data.dir.path("sheet.png");
    const auto sheetHeight = [&]() {
        std::ostringstream out;
        EXPECT_EQ(runChecker({"--render", sheet, "--seed", "1", data.write()}, out, out), 0) << out.str();
        Image picture = LoadImage(sheet.c_str());
        const int height = picture.height;
        UnloadImage(picture);
        return height;
    };
    const int plain = sheetHeight();
    const std::string twin = data.dir.path("other/middleRooms_10.json");
    data.rooms[twin] = data.room(1, 10);
    data.config["middleRooms"].push_back({{"path", twin}, {"exits", {0, 1, 0, 1}}, {"rarety", 1}});
    const int lines = 14 + 15 + 15;                // the lines of rooms: one per kind and door mask of the fixture
    EXPECT_EQ(sheetHeight(), plain + lines * 18);  // 18 pixels a line of text
}
