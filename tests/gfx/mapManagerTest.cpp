#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "core/colorTerm.h"
#include "dungeon/roomSource.h"
#include "render/mapManager.h"
#include "support/dungeonFixture.h"

namespace {

// The load log's paths, in order.
std::vector<std::string> loadedPaths(const std::string& console) {
    std::vector<std::string> paths;
    const std::regex line("\\[LOAD MAP\\] loading new map : ([^\\x1b]*)");
    for (auto it = std::sregex_iterator(console.begin(), console.end(), line); it != std::sregex_iterator(); ++it) {
        paths.push_back((*it)[1]);
    }
    return paths;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Lines the generator itself printed: neither the coloured load log nor the layout dump.
bool printedGeneratorMessage(const std::string& console) {
    std::istringstream lines(console);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '\033') continue;
        if (line.find_first_not_of(" .0123") != std::string::npos) return true;
    }
    return false;
}

std::size_t tableEntries(const MapManager& manager) {
    std::size_t count = 0;
    for (const RoomTable& table : manager.roomSource.tables) {
        for (const RoomList& list : table) count += list.size();
    }
    return count;
}

}  // namespace

TEST(MapManagerGeneration, LoadsTheRoomOfEachCellsKindAndExactMaskColumnByColumn) {
    TempDir dir;
    const DungeonFixture fixture(dir, 2, 6, 20);  // rooms of 320 x 320 pixels
    for (int run = 0; run < 15; ++run) {
        MapManager manager;
        CaptureStdout out;
        manager.generateDungeon(fixture.configPath);
        const int w = manager.matrix.width();
        const int h = manager.matrix.height();
        ASSERT_GE(w * h, 2);
        ASSERT_EQ(manager.maps.size(), static_cast<std::size_t>(w * h));
        std::vector<std::string> expectedOrder;
        int activeRooms = 0;
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                const MatrixCase& cell = manager.matrix.at({x, y});
                const Map& room = manager.maps[manager.matrix.slotOf({x, y})];
                activeRooms += room.active;
                if (cell.roomType == RoomKind::None) {
                    EXPECT_TRUE(room.tiles().empty());
                    continue;
                }
                const std::string expected = fixture.roomPath(kindIndex(cell.roomType), exitMask(cell.exits));
                expectedOrder.push_back(expected);
                EXPECT_EQ(room.mapPath, expected);
                EXPECT_EQ(room.position.x, 320.0f * x);
                EXPECT_EQ(room.position.y, 320.0f * y);
                EXPECT_EQ(room.getAlpha(), cell.roomType == RoomKind::Start ? 255.0f : 0.0f);
                EXPECT_EQ(room.active, cell.roomType == RoomKind::Start);
            }
        }
        EXPECT_EQ(activeRooms, 1);
        EXPECT_EQ(loadedPaths(out.text()), expectedOrder);
        EXPECT_EQ(manager.matrix.at({manager.startX, manager.startY}).roomType, RoomKind::Start);
        EXPECT_EQ(manager.startIndex, manager.matrix.slotOf({manager.startX, manager.startY}));
        // The dump closes the output: H rows of W three-character cells.
        std::string dump;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const RoomKind type = manager.matrix.at({x, y}).roomType;
                dump += type == RoomKind::None ? " . " : " " + std::to_string(kindNumber(type)) + " ";
            }
            dump += "\n";
        }
        ASSERT_GE(out.text().size(), dump.size());
        EXPECT_EQ(out.text().substr(out.text().size() - dump.size()), dump);
        EXPECT_EQ(manager.pictures.entries().front().key, "MISSING");
    }
}

TEST(MapManagerGeneration, MasksWithoutAnEntryFallBackToTheErrorRoom) {
    TempDir dir;
    DungeonFixture fixture(dir, 2, 3);
    fixture.config.erase("endRooms");
    fixture.writeConfig();
    MapManager manager;
    CaptureStdout out;
    manager.generateDungeon(fixture.configPath);
    int endRooms = 0;
    for (int x = 0; x < manager.matrix.width(); ++x) {
        for (int y = 0; y < manager.matrix.height(); ++y) {
            if (manager.matrix.at({x, y}).roomType != RoomKind::End) continue;
            ++endRooms;
            EXPECT_EQ(manager.maps[manager.matrix.slotOf({x, y})].mapPath, "assets/mapData/maps/Error.json");
        }
    }
    EXPECT_EQ(endRooms, 1);
    EXPECT_FALSE(printedGeneratorMessage(out.text())) << out.text();
}

TEST(MapManagerGeneration, FailuresPrintTheMessageAndLeaveTheSpecifiedState) {
    struct Case {
        std::string config;
        std::string message;
        bool gridSized;
    };
    const std::vector<Case> cases{
        {"", "parse_error", false},
        {"{\"minSize\": 2}", "type must be number, but is null", false},
        {"{\"maxSize\": 2}", "type must be number, but is null", false},
        {"[2, 3]", "type_error", false},
        {"{\"minSize\": 2, \"maxSize\": 1e300}", "\"maxSize\" 1e+300 does not fit in an int", false},
        {"{\"minSize\": 0, \"maxSize\": 3}", "dungeon size bounds minSize 0 and maxSize 3 are refused", false},
        {"{\"minSize\": 4, \"maxSize\": 3}", "are refused", false},
        {"{\"minSize\": 1, \"maxSize\": 1}", "are refused", false},
        {"{\"minSize\": 2, \"maxSize\": 100000}", "are refused", false},
        {R"({"minSize": 2, "maxSize": 2, "middleRooms": [{"path": "a", "exits": [1, 0, 1], "rarety": 1}]})",
         "out_of_range", true},
        {R"({"minSize": 2, "maxSize": 2, "endRooms": 5})", "\"endRooms\" must be an array", true},
        {R"({"minSize": 2, "maxSize": 2, "startRooms": [{"path": "a", "exits": [1, 0, 1, 0], "rarety": -2}]})",
         "is negative", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        MapManager manager;
        manager.startX = 7;
        manager.startY = 8;
        manager.startIndex = 9;
        CaptureStdout out;
        manager.generateDungeon(dir.write("config.json", c.config));
        EXPECT_NE(out.text().find(c.message), std::string::npos) << c.config << " printed: " << out.text();
        EXPECT_EQ(countOf(out.text(), "\n"), 1u) << "one message line and no dump for " << c.config;
        EXPECT_EQ(manager.startX, 7);
        EXPECT_EQ(manager.startY, 8);
        EXPECT_EQ(manager.startIndex, 9);
        EXPECT_TRUE(manager.pictures.empty());
        if (c.gridSized) {
            ASSERT_EQ(manager.matrix.width(), 2);
            EXPECT_EQ(manager.matrix.height(), 2);
            EXPECT_EQ(manager.maps.size(), 4u);
            for (int slot = 0; slot < manager.matrix.cellCount(); ++slot) {
                EXPECT_EQ(manager.matrix.at(manager.matrix.positionOf(slot)).roomType, RoomKind::None);
            }
        } else {
            EXPECT_TRUE(manager.matrix.empty()) << c.config;
            EXPECT_TRUE(manager.maps.empty()) << c.config;
        }
    }
    TempDir dir;
    MapManager manager;
    CaptureStdout out;
    manager.generateDungeon(dir.path("absent.json"));
    EXPECT_EQ(out.text(), "cannot open " + dir.path("absent.json") + ": No such file or directory\n");
    EXPECT_TRUE(manager.matrix.empty());
}

TEST(MapManagerGeneration, RegenerationReadsTheTablesAfreshAndHoldsOneDungeon) {
    TempDir dir;
    DungeonFixture fixture(dir, 3, 3);
    MapManager manager;
    CaptureStdout out;
    manager.generateDungeon(fixture.configPath);
    const std::size_t entries = tableEntries(manager);
    EXPECT_EQ(entries, 45u);
    for (int i = 0; i < 3; ++i) manager.generateDungeon(fixture.configPath);
    EXPECT_EQ(tableEntries(manager), entries);

    // Every middle room of mask m now points at another file; the old ones must never load again.
    const std::string otherSheet = dir.sheet("other.png", 16, 16);
    for (auto& entry : fixture.config["middleRooms"]) {
        const std::string replacement = entry["path"].get<std::string>() + ".new.json";
        dir.write(replacement.substr(dir.root.string().size() + 1), DungeonFixture::roomFile(2, otherSheet));
        entry["path"] = replacement;
    }
    fixture.writeConfig();
    for (int run = 0; run < 5; ++run) {
        manager.generateDungeon(fixture.configPath);
        EXPECT_EQ(tableEntries(manager), entries);
        for (int x = 0; x < 3; ++x) {
            for (int y = 0; y < 3; ++y) {
                if (manager.matrix.at({x, y}).roomType != RoomKind::Middle) continue;
                EXPECT_NE(manager.maps[manager.matrix.slotOf({x, y})].mapPath.find(".new.json"), std::string::npos);
            }
        }
        // The cache holds the textures of this dungeon alone: the middle rooms' old sheet is gone.
        for (const auto& entry : manager.pictures.entries()) {
            EXPECT_EQ(entry.key.find("middle.png"), std::string::npos) << entry.key;
        }
    }
}

// Parsed room files are kept for one generation only: a file rewritten between two generations
// loads with its new content.
TEST(MapManagerGeneration, RegenerationReadsRewrittenRoomFilesAfresh) {
    TempDir dir;
    DungeonFixture fixture(dir, 3, 3);
    MapManager manager;
    CaptureStdout out;
    manager.generateDungeon(fixture.configPath);
    const std::string otherSheet = dir.sheet("other.png", 16, 16);
    fixture.writeEveryRoom(DungeonFixture::roomFile(3, otherSheet));
    manager.generateDungeon(fixture.configPath);
    std::size_t rooms = 0;
    for (const Map& room : manager.maps) {
        if (room.mapPath.empty()) continue;
        ++rooms;
        EXPECT_EQ(room.width, 3) << room.mapPath;
        ASSERT_FALSE(room.tiles().empty());
        EXPECT_EQ(room.tiles()[0][0].sprites, std::vector<std::string>{otherSheet});
    }
    EXPECT_GT(rooms, 1u);
}

TEST(MapManagerRelease, UnloadWritesTwoLinesPerSlotAndReleasesTheCacheOnce) {
    TempDir dir;
    const DungeonFixture fixture(dir, 3, 3);
    MapManager manager;
    {
        CaptureStdout quiet;
        manager.generateDungeon(fixture.configPath);
    }
    ASSERT_GT(manager.pictures.size(), 1u);
    // Slot by slot: the blue start line, then the green success line, each naming the slot's file.
    std::string expected;
    for (const Map& room : manager.maps) {
        expected +=
            std::string(ColorTerm::Blue) + "[UNLOAD MAP] Start unload map : " + room.mapPath + ColorTerm::Reset + "\n";
        expected +=
            std::string(ColorTerm::Green) + "[UNLOAD MAP] succes to unload : " + room.mapPath + ColorTerm::Reset + "\n";
    }
    CaptureStdout out;
    manager.unloadDungeon();
    EXPECT_EQ(out.text(), expected);
    EXPECT_EQ(countOf(out.text(), "[UNLOAD MAP] Start unload map : "), 9u);
    EXPECT_EQ(countOf(out.text(), "[UNLOAD MAP] succes to unload : "), 9u);
    EXPECT_TRUE(manager.pictures.empty());
    EXPECT_TRUE(manager.maps.empty());
    EXPECT_TRUE(manager.matrix.empty());
    EXPECT_EQ(tableEntries(manager), 45u);  // the tables are the configuration's, until the next read
    const std::string before = out.text();
    manager.unloadDungeon();
    EXPECT_EQ(out.text(), before);
}

TEST(MapManagerRooms, SingleMapModeHoldsOneCurrentRoomAndKeepsTheStartFields) {
    TempDir dir;
    const DungeonFixture fixture(dir, 3, 3);
    MapManager manager;
    CaptureStdout out;
    manager.generateDungeon(fixture.configPath);
    const int startX = manager.startX;
    const int startIndex = manager.startIndex;
    Map* room = manager.loadMap(fixture.roomPath(1, 5), -1);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room, &manager.maps[0]);
    EXPECT_EQ(manager.maps.size(), 1u);
    ASSERT_EQ(manager.matrix.width(), 1);
    ASSERT_EQ(manager.matrix.height(), 1);
    EXPECT_EQ(manager.matrix.at({0, 0}).roomType, RoomKind::None);
    EXPECT_TRUE(room->active);
    EXPECT_EQ(room->getAlpha(), 0.0f);
    EXPECT_EQ(manager.startX, startX);
    EXPECT_EQ(manager.startIndex, startIndex);
    EXPECT_EQ(countOf(out.text(), "[UNLOAD MAP] Start"), 9u);
}

TEST(MapManagerRooms, IndicesOutsideTheSlotsAreRefused) {
    TempDir dir;
    const DungeonFixture fixture(dir, 2, 2);
    MapManager manager;
    CaptureStdout out;
    manager.generateDungeon(fixture.configPath);
    EXPECT_EQ(manager.loadMap(fixture.roomPath(1, 5), 4), nullptr);
    EXPECT_EQ(manager.getMapWidth(4u), -1);
    EXPECT_EQ(manager.getMapHeight(static_cast<unsigned>(-1)), -1);
    EXPECT_EQ(manager.getMapWidth(static_cast<unsigned>(manager.startIndex)), 32);
    EXPECT_EQ(manager.getMapHeight(manager.maps[manager.startIndex]), 32);
    // A cell past the right edge is no cell of the next row: its room goes into no slot.
    const int width = manager.matrix.width();
    const std::string nextRow = manager.maps[static_cast<std::size_t>(width)].mapPath;
    MatrixCase outside;
    outside.roomType = RoomKind::Middle;
    outside.exits[Side::Left] = true;
    EXPECT_EQ(manager.selectRoom(outside, manager.matrix, {width, 0}), nullptr);
    EXPECT_EQ(manager.maps[static_cast<std::size_t>(width)].mapPath, nextRow);
    manager.changeMap(-3, 99);  // nothing to touch
    manager.changeMap(manager.startIndex, manager.startIndex);
    EXPECT_TRUE(manager.maps[manager.startIndex].active);
    int active = 0;
    for (const Map& room : manager.maps) active += room.active;
    EXPECT_EQ(active, 1);
    const int other = (manager.startIndex + 1) % 4;
    manager.changeMap(manager.startIndex, other);
    EXPECT_FALSE(manager.maps[manager.startIndex].active);
    EXPECT_TRUE(manager.maps[other].active);
}

TEST(MapManagerDisplay, OverviewSwitchesEveryRoomAndFadesResume) {
    TempDir dir;
    const DungeonFixture fixture(dir, 3, 3);
    MapManager manager;
    CaptureStdout out;
    manager.generateDungeon(fixture.configPath);
    manager.changeAnimationSpeed(5.0f);
    EXPECT_EQ(manager.animationSpeed, 5.0f);
    manager.drawAllMaps(true);
    for (const Map& room : manager.maps) EXPECT_TRUE(room.showAll && !room.animated);
    manager.drawAllMaps(false);
    for (const Map& room : manager.maps) EXPECT_TRUE(!room.showAll && room.animated);
    const int other = manager.startIndex == 0 ? 1 : 0;
    manager.changeMap(manager.startIndex, other);
    manager.drawMaps(0.1f, frameViewOf(kIdentityCamera, 64, 64));  // 35 opacity units at speed 5
    EXPECT_FLOAT_EQ(manager.maps[manager.startIndex].getAlpha(), 220.0f);
    EXPECT_FLOAT_EQ(manager.maps[other].getAlpha(), 35.0f);
}

TEST(MapManagerCatalogue, EveryRoomGetsTheCatalogueFileOfItsKindAndDoors) {
    TempDir dir;
    // Room lists, even malformed ones, are never read by the catalogue source.
    const std::string config = dir.write("config.json", R"({"minSize": 3, "maxSize": 3,
        "startRooms": 5, "middleRooms": [{"path": 1}], "endRooms": [{"exits": [1]}]})");
    MapManager manager(RoomSource::Catalogue);
    for (int run = 0; run < 10; ++run) {
        CaptureStdout out;
        manager.generateDongeon(config);
        ASSERT_EQ(manager.matrix.width(), 3);
        EXPECT_EQ(manager.matrix.height(), 3);
        EXPECT_EQ(tableEntries(manager), 0u);
        EXPECT_FALSE(printedGeneratorMessage(out.text())) << out.text();
        for (int x = 0; x < 3; ++x) {
            for (int y = 0; y < 3; ++y) {
                const MatrixCase& cell = manager.matrix.at({x, y});
                if (cell.roomType == RoomKind::None) continue;
                EXPECT_EQ(manager.maps[manager.matrix.slotOf({x, y})].mapPath,
                          cataloguePath(cell.roomType, cell.exits));
            }
        }
    }
    EXPECT_EQ(manager.loadMap(cataloguePath(RoomKind::Start, Exits{}), -1), nullptr);  // no single-map mode
    EXPECT_EQ(manager.maps.size(), 9u);
    manager.unloadDongeon();
    EXPECT_TRUE(manager.pictures.empty());
}
