// cairnholt_tiled without a window: what it refuses and how it says so, layer data decoding,
// variants, doors, sheet naming, the configuration edit and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/terminalColour.h"
#include "support/testSupport.h"
#include "support/tiledToolRun.h"
#include "tiled/configEdit.h"
#include "tiled/fileWrite.h"
#include "tiled/importer.h"
#include "tiled/layerData.h"
#include "tiled/pixels.h"
#include "tiled/tiledMap.h"
#include "tiled/tiledTool.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// The path is relative, so the tests must run from the directory that holds tests/. The trailing
// slash matters too: callers append a bare file name to it.
const std::string kFixtures = "tests/fixtures/tiled/";

// Goes straight to the reading and building functions, so a test can look at the ImportedRoom and
// its warnings without a room file or a command line. The sheets argument is the folder the room's
// written sheets are named under. Both steps append to the same warnings, so findings about the
// map and about the room end up in one list.
tiled::ImportedRoom importFixture(const std::string& name, const std::string& sheets, tiled::Warnings& warnings) {
    const tiled::TiledMap map = tiled::readMap(kFixtures + name, warnings);
    return tiled::buildRoom(map, sheets, warnings);
}

// The imported room's file as a document.
ordered_json documentOf(const tiled::ImportedRoom& imported) { return ordered_json::parse(imported.text); }

// The tile entry of a written room at (column, row), or null where the row leaves it out.
const ordered_json* entryAt(const ordered_json& room, int column, int row) {
    // A written row is sparse: it lists tiles by their "tile" column and leaves out those that
    // show just the default sheet, so the position in the array is not the column and the entry
    // has to be searched for. The row itself is indexed directly and must exist, because
    // operator[] on a const document does not check its range.
    for (const ordered_json& entry : room["rows"][static_cast<std::size_t>(row)]) {
        if (entry["tile"] == column) return &entry;
    }
    // A null result means "default sheet", not an error. A non-null result points into the
    // caller's document, which has to outlive it.
    return nullptr;
}

// The layers of the tile at (column, row): its entry's, or the default sheet where it is left out.
ordered_json spritesAt(const ordered_json& room, int column, int row) {
    const ordered_json* entry = entryAt(room, column, row);
    // Both branches give an array of sheet names, so callers compare one shape whether or not the
    // tile has an entry. The copy returned by value also lets a caller pass a temporary document.
    return entry != nullptr ? (*entry)["sprites"] : ordered_json({room["defaultTexture"]});
}

// --- Refusals ---

struct RefusalCase {
    // Fixture file name, appended to kFixtures; it also labels the case in a failure through
    // SCOPED_TRACE.
    const char* map;
    const char* says;  // words the message must hold
    bool positioned;   // the message carries a line and column
};

TEST(TiledImportRefuses, EachUnsupportedMapWithALineNamingFileAndCauseAndWritesNothing) {
    // Besides unsupported features, the table covers damaged input (wrong cell count, cut-short
    // zlib, bad base64, broken XML), missing files, and contradictions such as a tile marked as
    // two doors. The words are fragments of the message, so wording around them may change without
    // breaking the test.
    const RefusalCase cases[] = {
        {"refuse-infinite.tmx", "infinite maps are not supported", true},
        {"refuse-infinite.tmj", "infinite maps are not supported", true},
        {"refuse-isometric.tmx", "orientation \"isometric\" is not supported", true},
        {"refuse-parallax.tmx", "layer \"floor\" has a parallax factor", true},
        {"refuse-imagelayer.tmx", "image layer \"backdrop\" is not supported", true},
        {"refuse-fraction-offset.tmx", "layer \"floor\" has an x offset of a fraction", true},
        {"refuse-wrong-count.tmx", "holds 29 cells, not 30", true},
        {"refuse-missing-image.tmx", "cannot read the image", true},
        {"refuse-missing-tileset.tmx", "cannot read tileset", true},
        {"refuse-missing-template.tmx", "cannot read template", true},
        {"refuse-unknown-tile.tmx", "tile 98 is not in tileset \"stone\"", true},
        {"refuse-bad-exit.tmx", "property \"exit\" is 5", true},
        {"refuse-two-doors.tmx", "marked as door 0 and as door 3", true},
        {"refuse-truncated-zlib.tmx", "zlib data is damaged or cut short", true},
        {"refuse-bad-base64.tmx", "base64", true},
        {"refuse-not-xml.tmx", "not well-formed XML", true},
        {"refuse-rotated-object.tmx", "tile object 1 is rotated", true},
        {"refuse-resized-object.tmx", "tile object 1 is drawn at another size than its image's", true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.map);
        // A new directory for each case keeps the checks below that nothing exists from being
        // upset by what an earlier case left behind.
        TempDir dir;
        const std::string room = dir.path("room.json");
        const ToolRun run = runTool({"import", kFixtures + c.map, "--out", room, "--sheets", dir.path("sheets")});
        EXPECT_EQ(run.status, tiled::kRefused);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(": error: "), std::string::npos) << run.err;
        // The file name is taken as the text before the first colon, which works as long as the
        // paths used here hold no colon themselves.
        const std::string file = run.err.substr(0, run.err.find(':'));
        // A fault may lie in a file the map refers to, so a tileset's name is accepted as well as
        // the map's.
        EXPECT_TRUE(file.find(".tmx") != std::string::npos || file.find(".tmj") != std::string::npos ||
                    file.find(".tsx") != std::string::npos)
            << "the line names the file: " << run.err;
        if (c.positioned) {
            // file:line:column: error: ...
            const std::size_t afterFile = run.err.find(':');
            // In "map.tmx:4:67: error:" a digit follows the first colon; without a position a
            // space would follow it, as in "map.tmx: error:".
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(run.err[afterFile + 1]))) << run.err;
        }
        // Neither the room nor even the sheet folder may exist after a refusal, so faults have to
        // be found before the first write.
        EXPECT_FALSE(fs::exists(room));
        EXPECT_FALSE(fs::exists(dir.path("sheets")));
        EXPECT_EQ(run.out, "");
    }
}

// A cell of CSV data is named at its own line and column, columns counted in characters.
TEST(TiledImportRefuses, ACsvCellIsNamedWhereItIsWritten) {
    struct Case {
        int cell;
        const char* where;
    };
    const Case cases[] = {{0, ":4:67: "}, {1, ":4:70: "}, {2, ":5:3: "}, {3, ":6:1: "}, {4, ":6:3: "}, {5, ":6:7: "}};
    for (const Case& c : cases) {
        std::string values[6] = {"1", "1", "1", "1", "1", "1"};
        // One cell is made faulty at a time, and the cells before it stay one digit wide, so the
        // expected columns hold for each case. With firstgid 1, id 99 means tile 98 of the
        // tileset.
        values[c.cell] = "99";
        TempDir dir;
        // The map lies in a temporary directory while its tileset stays among the fixtures, so the
        // source is written as an absolute path. Tags, spaces and line breaks here fix the
        // expected columns; changing them means recounting the table above.
        const std::string map =
            dir.write("map.tmx",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<map orientation=\"orthogonal\" renderorder=\"right-down\" width=\"3\" height=\"2\" "
                      "tilewidth=\"16\" tileheight=\"16\" infinite=\"0\">\n"
                      " <tileset firstgid=\"1\" source=\"" +
                          fs::absolute(kFixtures + "stone.tsx").string() +
                          "\"/>\n"
                          " <layer id=\"1\" name=\"\xc3\xa9\" width=\"3\" height=\"2\"><data encoding=\"csv\">" +
                          values[0] + ", " + values[1] + ",\n  " + values[2] + ",\n" + values[3] + "," + values[4] +
                          ",  " + values[5] + "\n</data></layer>\n</map>\n");
        const ToolRun run = runTool({"import", map, "--out", dir.path("room.json")});
        EXPECT_EQ(run.status, tiled::kRefused);
        // Searching from "map.tmx" on leaves out the temporary directory, which differs from run
        // to run.
        EXPECT_NE(run.err.find(std::string("map.tmx") + c.where + "error: "), std::string::npos)
            << "cell " << c.cell << ": " << run.err;
    }
}

// A TMJ map of `width` x 1 stone tiles whose one layer is 2 x 1; `layer` is the text of that
// layer's members after its size.
std::string tmjMap(const std::string& layer, int width = 2,
                   const std::string& tileset = "{\"firstgid\": 1, \"source\": \"stone.tsj\"}") {
    return "{\"type\": \"map\", \"orientation\": \"orthogonal\", \"width\": " + std::to_string(width) +
           ", \"height\": 1,\n"
           " \"tilewidth\": 16, \"tileheight\": 16,\n"
           " \"tilesets\": [" +
           tileset +
           "],\n"
           " \"layers\": [\n"
           "  {\"type\": \"tilelayer\", \"name\": \"floor\", \"width\": 2, \"height\": 1," +
           layer +
           "}\n"
           " ]}\n";
}

// One fault and the exact place it must be reported at. For a fixture case the name doubles as the
// file name; for the others it is just a label.
struct PlacedRefusal {
    const char* name;
    // When not empty, the text is written as map.tmj, so the expected place starts with that name.
    std::string map;    // the TMJ text; empty: the fixture of that name
    std::string where;  // "file:line:column: error: " and the start of the message
};

TEST(TiledImportRefuses, TmjAndTsjFaultsAreNamedAtTheLineAndColumnOfTheValue) {
    const std::string data = " \"data\": [1, 2]";
    // The position is that of the offending value, not of its key. For the opacity, the passed
    // text starts at column 66, the key at 67 and the value at 78. 7000000000 is refused because a
    // tile id has 32 bits, at most 4294967295. In the unknown type case, 11 is the length of
    // "tilelayer" with its quotes. Faults in a tileset carry the tileset's own file name, with
    // lines and columns counted in that file.
    const PlacedRefusal cases[] = {
        {"refuse-infinite.tmj", "", "refuse-infinite.tmj:4:14: error: infinite maps are not supported"},
        {"a cell deep in the layer data", tmjMap("\n   \"data\": [1,\n            7000000000]"),
         "map.tmj:7:13: error: layer \"floor\": layer data holds 7000000000, not a tile id"},
        {"a layer member of the wrong type", tmjMap(" \"opacity\": \"half\"," + data),
         "map.tmj:5:78: error: layer \"floor\": \"opacity\" is \"half\", not a number"},
        {"a layer of another size than the map", tmjMap(" \"data\": [1, 2, 1]", 3),
         "map.tmj:5:3: error: layer \"floor\" is not the map's size"},
        {"the map's size", tmjMap(data, 0), "map.tmj:1:55: error: map size 0 x 1 is not from 1 to"},
        {"an unknown layer type", tmjMap(data).replace(tmjMap(data).find("\"tilelayer\""), 11, "\"wall\""),
         "map.tmj:5:12: error: layer \"floor\" has unknown type \"wall\""},
        {"a syntax error", tmjMap(data + ","), "map.tmj:5:81: error: not valid JSON: trailing comma"},
        {"a fault in the map's external tileset", tmjMap(data, 2, "{\"firstgid\": 1, \"source\": \"bad.tsj\"}"),
         "bad.tsj:3:16: error: tileset \"bad\": \"tileheight\" is \"16\", not a whole number"},
        // Faults of one cell, or of one image, at that cell or that image, not at its layer or file.
        {"a cell whose tile its tileset lacks", tmjMap("\n   \"data\": [1,\n            99]"),
         "map.tmj:7:13: error: tile 98 is not in tileset \"stone\""},
        {"refuse-unknown-tile.tmx", "", "refuse-unknown-tile.tmx:8:1: error: tile 98 is not in tileset"},
        {"a tileset's missing image", tmjMap(data, 2, "{\"firstgid\": 1, \"source\": \"noimage.tsj\"}"),
         "noimage.tsj:3:11: error: cannot read the image"},
    };
    for (const PlacedRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The map texts name their tilesets without a folder, so the tilesets and the image they
        // use are put beside map.tmj.
        fs::copy_file(kFixtures + "stone.png", dir.path("stone.png"));
        fs::copy_file(kFixtures + "stone.tsj", dir.path("stone.tsj"));
        dir.write("bad.tsj",
                  "{\"name\": \"bad\", \"image\": \"stone.png\", \"imagewidth\": 72, \"imageheight\": 36,\n"
                  " \"tilewidth\": 16,\n \"tileheight\": \"16\"}\n");
        dir.write("noimage.tsj",
                  "{\"name\": \"n\", \"tilewidth\": 16, \"tileheight\": 16,\n \"tilecount\": 2, \"columns\": 2,\n"
                  " \"image\": \"none.png\", \"imagewidth\": 32, \"imageheight\": 16}\n");
        // A fixture is read where it lies, because it refers to its own neighbours; any other text
        // is written into the directory prepared above.
        const std::string map = c.map.empty() ? kFixtures + c.name : dir.write("map.tmj", c.map);
        const ToolRun run = runTool({"import", map, "--out", dir.path("room.json"), "--sheets", dir.path("sheets")});
        EXPECT_EQ(run.status, tiled::kRefused);
        EXPECT_NE(run.err.find(c.where), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path("room.json")));
    }
}

TEST(TiledImportWarns, InTmjAtTheLineAndColumnOfTheValue) {
    TempDir dir;
    fs::copy_file(kFixtures + "stone.png", dir.path("stone.png"));
    fs::copy_file(kFixtures + "stone.tsj", dir.path("stone.tsj"));
    std::string map = tmjMap(" \"data\": [1, 2]");
    map.insert(map.find("\"tilewidth\""), "\"backgroundcolor\": \"#202020\", ");
    map.insert(map.rfind("\n ]}"), ",\n  {\"type\": \"tilelayer\", \"name\": \"hidden\", \"visible\": false}");
    map += "trailing";
    const ToolRun run =
        runTool({"import", dir.write("map.tmj", map), "--out", dir.path("room.json"), "--sheets", dir.path("sheets")});
    // Warnings leave the status at 0. The error text is still worth reading, because they go to
    // the same stream as refusals.
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* expected : {"map.tmj:2:21: warning: the background colour is not kept",
                                 "map.tmj:6:3: warning: layer \"hidden\" is hidden and not imported",
                                 "map.tmj:8:1: warning: text after the JSON value is not read"}) {
        EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
    }
}

TEST(TiledImportRefuses, TheTsxOfAnExternalTilesetIsNamedWhereItsFaultLies) {
    TempDir dir;
    fs::copy_file(kFixtures + "stone.png", dir.path("stone.png"));
    dir.write("broken.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"x\" tilewidth=\"16\" tileheight=\"zero\"/>\n");
    const std::string map =
        dir.write("map.tmx",
                  "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"16\" tileheight=\"16\">\n"
                  " <tileset firstgid=\"1\" source=\"broken.tsx\"/>\n <layer name=\"a\" width=\"1\" height=\"1\"><data "
                  "encoding=\"csv\">1</data></layer>\n</map>\n");
    const ToolRun run = runTool({"import", map, "--out", dir.path("room.json")});
    EXPECT_EQ(run.status, tiled::kRefused);
    EXPECT_NE(run.err.find("broken.tsx:2:1: error: attribute tileheight=\"zero\" is not a whole number"),
              std::string::npos)
        << run.err;
}

// --- Layer data ---

TEST(TiledLayerData, Base64ToleratesTheLineBreaksTiledWritesAndRefusesOtherCharacters) {
    // The 16 characters left once spaces and line breaks are dropped make 12 bytes, four for each
    // of the three ids. The count is passed along so that data of another length can be told apart
    // from a full layer.
    EXPECT_EQ(tiled::gidsFromBytes(tiled::decodeBase64("\n   AQAAAAIA\n AACAAAAA\n"), 3),
              (std::vector<std::uint32_t>{1, 2, 128}));
    // Two ways to be malformed: a character outside the base64 alphabet, and three characters
    // where they come in groups of four.
    EXPECT_THROW(tiled::decodeBase64("AQAA!AAA"), std::runtime_error);
    EXPECT_THROW(tiled::decodeBase64("AQA"), std::runtime_error);
}

TEST(TiledLayerData, DataThatInflatesBeyondTheLayerIsRefusedAtTheLayersSize) {
    std::vector<std::uint8_t> big(4096, 0);
    // compress() uses size both ways: it goes in as the room available, here the largest length
    // the result can have, and comes back as the length really written.
    uLongf size = compressBound(big.size());
    std::vector<std::uint8_t> packed(size);
    ASSERT_EQ(compress(packed.data(), &size, big.data(), big.size()), Z_OK);
    // Cuts the buffer to the stream itself, so that unused bytes at the end are not handed to
    // decompress as input.
    packed.resize(size);
    try {
        // The last argument is the size the layer should have, in bytes, 16 for four cells. The
        // 4096 zero bytes pack into a very short stream, so the limit has to be applied while
        // inflating and not judged from the packed size. Reaching FAIL means nothing was thrown.
        tiled::decompress(packed, "zlib", 16);
        FAIL() << "a bomb was inflated";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("more than the 16 bytes"), std::string::npos) << error.what();
    }
    // The limit is inclusive: data of exactly the expected size passes. This also shows that the
    // refusal above came from the limit and not from a damaged stream.
    EXPECT_EQ(tiled::decompress(packed, "zlib", 4096).size(), 4096u);
    // The compression is chosen by name, and a name that is not supported throws instead of
    // passing the bytes through.
    EXPECT_THROW(tiled::decompress(packed, "lzma", 4096), std::runtime_error);
}

TEST(TiledLayerData, CsvCountsItsCells) {
    // Spaces and line breaks around a number are ignored. The four refusals that follow are one
    // cell too few, one too many, a cell that is no number, and a number beyond the 32 bits of a
    // tile id.
    EXPECT_EQ(tiled::gidsFromCsv(" 1,2,\n3 ", 3), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_THROW(tiled::gidsFromCsv("1,2", 3), std::runtime_error);
    EXPECT_THROW(tiled::gidsFromCsv("1,2,3,4", 3), std::runtime_error);
    EXPECT_THROW(tiled::gidsFromCsv("1,x,3", 3), std::runtime_error);
    EXPECT_THROW(tiled::gidsFromCsv("1,99999999999,3", 3), std::runtime_error);
}

// --- What the importer makes of the map ---

// Tiled multiplies the tile by the tint weighted by its alpha, and the tile keeps its own alpha
// (the layer's opacity alone fades it). The second case is a tile and a floor seen in Tiled's own
// drawing: (40,72,28) under #80ff4080 is (20,9,7), where fading the layer by the tint's alpha gave
// the floor's colour half through.
TEST(TiledTint, TheTintWeightedByItsAlphaMultipliesTheTileAndLeavesItsAlpha) {
    struct Case {
        const char* what;
        tiled::Rgba tile, tint;
        float opacity;
        tiled::Rgba expected;
    };
    // For an opaque tile a channel is tile x tint/255 x tint alpha/255: green in the second row is
    // 72 x 64/255 x 128/255 = 9. The translucent row is not that plain product, which would give
    // 100 for red. Its 114 comes from first mixing the tile with white by its own alpha, 200 x
    // 0.502 + 255 x 0.498 = 227, and then multiplying by 0.502. Opacity acts on alpha alone: 255 x
    // 0.5 is 128.
    const Case cases[] = {
        {"opaque tint: multiplied", {200, 100, 50, 255}, {255, 64, 128, 255}, 1.0f, {200, 25, 25, 255}},
        {"tint #80ff4080 on an opaque tile", {40, 72, 28, 255}, {255, 64, 128, 128}, 1.0f, {20, 9, 7, 255}},
        {"tint of alpha 0: black, still opaque", {200, 100, 50, 255}, {255, 64, 128, 0}, 1.0f, {0, 0, 0, 255}},
        {"white tint with alpha darkens", {200, 100, 50, 255}, {255, 255, 255, 128}, 1.0f, {100, 50, 25, 255}},
        {"translucent tile keeps its alpha", {200, 100, 50, 128}, {255, 64, 128, 128}, 1.0f, {114, 22, 38, 128}},
        {"opacity fades, the tint does not", {200, 100, 50, 255}, {255, 64, 128, 128}, 0.5f, {100, 13, 13, 128}},
        {"no tint, no change", {200, 100, 50, 255}, {255, 255, 255, 255}, 1.0f, {200, 100, 50, 255}},
    };
    for (const Case& c : cases) {
        tiled::Pixels pixels(1, 1);
        // The pointer is taken before the call and read after it, so applyOpacityAndTint has to
        // change the image in place and keep its storage.
        std::uint8_t* pixel = pixels.at(0, 0);
        pixel[0] = c.tile.r, pixel[1] = c.tile.g, pixel[2] = c.tile.b, pixel[3] = c.tile.a;
        tiled::applyOpacityAndTint(pixels, c.opacity, c.tint);
        const int expected[] = {c.expected.r, c.expected.g, c.expected.b, c.expected.a};
        for (int channel = 0; channel < 4; ++channel) {
            // One step of tolerance per channel leaves room for rounding, as in 255 x 0.5 = 127.5,
            // without hiding a wrong formula.
            EXPECT_NEAR(pixel[channel], expected[channel], 1) << c.what << ", channel " << channel;
        }
    }
}

// The room's paths are resolved once per distinct path: each answer must still be that path's own,
// in any order of asking, and the same as roomRelative's.
TEST(TiledRoomPaths, EachPathGetsItsOwnRoomPathAsRoomRelativeGivesIt) {
    const fs::path here = fs::current_path();
    // Paths are normalised first and then made relative to the working directory, so an absolute
    // path inside it loses that prefix. One that leads outside keeps its "..". The files need not
    // exist. The last expected value is joined through fs::path to get the platform's separator.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sheets/stone.png", "sheets/stone.png"},
        {"./sheets/../stone.png", "stone.png"},
        {(here / "deep/a/../b.png").string(), "deep/b.png"},
        {"../beside.png", (fs::path("..") / "beside.png").string()},
    };
    // A single object serves both passes; creating it inside the loop would leave remembered
    // answers untested.
    tiled::RoomPaths paths;
    for (int pass = 0; pass < 2; ++pass) {  // the second pass answers from what the first resolved
        for (const auto& [path, expected] : cases) {
            EXPECT_EQ(paths.of(path), expected) << path << ", pass " << pass;
            EXPECT_EQ(tiled::roomRelative(path), expected) << path;
        }
    }
}

TEST(TiledImport, VariantsBecomeOneSheetOfAllTheMarkedTiles) {
    TempDir dir;
    tiled::Warnings warnings;
    // The fixture holds two marked tilesets: one marked completely and one in part. They take
    // different routes to a sheet, reuse of the existing image or a new one cut together.
    const tiled::ImportedRoom imported = importFixture("variants.tmx", dir.path("sheets"), warnings);
    // The whole "plain" tileset is marked: its own image is the sheet.
    EXPECT_EQ(spritesAt(documentOf(imported), 0, 0), ordered_json({kFixtures + "plain.png"}));
    // Tiles 1 and 2 of "stone" (margins, spacing) are marked: one written sheet of the two cells.
    ASSERT_EQ(imported.sheets.size(), 1u);
    const tiled::Pixels& sheet = imported.sheets[0].pixels;
    // Two cells of 16 pixels side by side, with no margin or spacing carried over, so the picture
    // is 32 x 16.
    ASSERT_EQ(sheet.width, 32);
    ASSERT_EQ(sheet.height, 16);
    const tiled::Pixels stone = *tiled::loadPixels(kFixtures + "stone.png");
    // In the stone image tiles start after a margin of 1 and repeat every 18 pixels, 16 of tile
    // and 2 of spacing. Tile 1 therefore begins at x = 19 and tile 2 at x = 37, and they must land
    // at 0 and 16 in the new sheet.
    EXPECT_EQ(tiled::cut(sheet, 0, 0, 16, 16), tiled::cut(stone, 1 + 18, 1, 16, 16));
    EXPECT_EQ(tiled::cut(sheet, 16, 0, 16, 16), tiled::cut(stone, 1 + 36, 1, 16, 16));
    // All six columns of row 3 must name the one sheet as their sole layer, whichever of the
    // marked tiles the map shows there.
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(spritesAt(documentOf(imported), column, 3), ordered_json({imported.sheets[0].path}))
            << "column " << column;
    }
}

TEST(TiledImport, DoorsComeFromTilePropertiesRectanglesAndTileObjects) {
    TempDir dir;
    tiled::Warnings warnings;
    const tiled::ImportedRoom imported = importFixture("doors.tmx", dir.path("sheets"), warnings);
    // The mask has bit n set for exit n: doors 0, 1 and 3 give 1 + 2 + 8 = 11. A side counts once,
    // however many cells carry its door.
    EXPECT_EQ(imported.exitMask, 1 | 2 | 8);
    const ordered_json room = documentOf(imported);
    struct Door {
        int column, row, exit;
    };
    // The expected cells, as column, row and exit number. Exits 0 and 3 cover two neighbouring
    // cells each, so a marked area has to reach all the tiles it covers and not just its first.
    for (const Door& door : {Door{2, 0, 0}, Door{3, 0, 0}, Door{0, 1, 3}, Door{0, 2, 3}, Door{5, 2, 1}}) {
        const ordered_json* entry = entryAt(room, door.column, door.row);
        // Stops the test where the tile has no entry, because the pointer is followed on the next
        // line. A door cell needs an entry of its own, since its property has nowhere else to go.
        ASSERT_NE(entry, nullptr) << door.column << "," << door.row;
        EXPECT_EQ((*entry)["properties"]["exit"], door.exit) << door.column << "," << door.row;
    }
    EXPECT_EQ(describeMask(imported.exitMask), "up, right and left (mask 11)");
    // The same doors as an array indexed by exit number, the form the configuration's "exits"
    // takes; index 2 stays 0.
    EXPECT_EQ(exitNumbers(imported.exitMask), (std::array<int, kSideCount>{1, 1, 0, 1}));
}

TEST(TiledImport, SaysWhatItChangesOnTheWay) {
    TempDir dir;
    tiled::Warnings warnings;
    // The returned room is not needed here; the findings collected in warnings are what is
    // checked.
    importFixture("animated.tmx", dir.path("sheets"), warnings);
    std::string all;
    for (const Finding& warning : warnings.list) all += tiled::formatDiagnostic(warning, false) + "\n";
    EXPECT_NE(all.find("animated.tmx:"), std::string::npos) << all;
    EXPECT_NE(all.find("is animated: imported as its first frame"), std::string::npos) << all;
    EXPECT_NE(all.find("tileset \"big\" has tiles of 32 x 32, not the map's 16 x 16"), std::string::npos) << all;
    EXPECT_EQ(all.find("\033["), std::string::npos) << "no colour where none is asked for";
}

TEST(TiledImport, NamesEveryTileObjectAtAFractionOfAPixelOrRoundsThemWhenAsked) {
    TempDir dir;
    const std::string map = kFixtures + "fractions.tmx";
    // Without --round the import is refused, but not at the first such object: it goes through
    // them all before giving up, so a user can mend the map in one go. The summary's count of 3
    // matches the lines before it.
    const ToolRun refused = runTool({"import", map, "--out", dir.path("room.json"), "--sheets", dir.path("s")});
    EXPECT_EQ(refused.status, tiled::kRefused);
    for (const char* line : {"fractions.tmx:16:3: error: tile object 1 is drawn from (16.5, 16), a fraction",
                             "fractions.tmx:17:3: error: tile object 2 is drawn from (48, 47.75), a fraction",
                             "fractions.tmx:19:3: error: tile object 4 is drawn from (0.25, 0.5), a fraction",
                             "error: 3 tile object(s) lie at a fraction of a pixel, as named above: give --round"}) {
        EXPECT_NE(refused.err.find(line), std::string::npos) << line << "\n" << refused.err;
    }
    // The space after the number keeps the search from matching an object whose number merely
    // begins with 3.
    EXPECT_EQ(refused.err.find("tile object 3 "), std::string::npos) << "object 3 lies on whole pixels";
    EXPECT_FALSE(fs::exists(dir.path("room.json")));

    // The same map and output path with --round. As the refused run left no room.json, the file
    // read further down can only come from this run.
    const ToolRun rounded =
        runTool({"import", map, "--round", "--out", dir.path("room.json"), "--sheets", dir.path("s")});
    ASSERT_EQ(rounded.status, 0) << rounded.err;
    // Each coordinate is rounded on its own to the nearest whole pixel, and halves go up: 16.5
    // becomes 17 and 0.5 becomes 1, while 0.25 becomes 0. The same findings are now warnings that
    // say where the object went.
    for (const char* line : {"tile object 1 is drawn from (16.5, 16), a fraction of a pixel: moved to (17, 16)",
                             "tile object 2 is drawn from (48, 47.75), a fraction of a pixel: moved to (48, 48)",
                             "tile object 4 is drawn from (0.25, 0.5), a fraction of a pixel: moved to (0, 1)"}) {
        EXPECT_NE(rounded.err.find(std::string("warning: ") + line), std::string::npos) << line << "\n" << rounded.err;
    }
    // Object 2, moved onto whole cells, is the stone tile 2 over the floor at (3, 3).
    const ordered_json room = ordered_json::parse(readText(dir.path("room.json")));
    // Pixel 48 divided by the tile size 16 is cell 3 in both directions.
    const ordered_json sprites = spritesAt(room, 3, 3);
    // Two sheets, the floor and the object over it, show that the object became a further layer
    // and did not replace the floor.
    ASSERT_EQ(sprites.size(), 2u) << sprites.dump();
}

// The room shows an animated tile's first frame and keeps all its frames for the game to play.
TEST(TiledImport, KeepsTheFramesOfAnimatedTilesInTheRoom) {
    TempDir dir;
    tiled::Warnings warnings;
    const tiled::ImportedRoom imported = importFixture("animated.tmx", dir.path("sheets"), warnings);
    const ordered_json room = documentOf(imported);
    ASSERT_TRUE(room.contains("animations"));
    const ordered_json& animations = room["animations"];
    ASSERT_EQ(animations.size(), 1u) << "one entry for the tile, however many cells show it";
    EXPECT_EQ(animations[0]["layer"], "floor");
    // The tile fills the whole 6 x 5 room, so 30 places share one entry. They are listed row by
    // row as [column, row]: index 7 is 6 + 1, which is column 1 of row 1.
    EXPECT_EQ(animations[0]["tiles"].size(), 30u);
    EXPECT_EQ(animations[0]["tiles"][7], ordered_json({1, 1}));
    const std::string stone = kFixtures + "stone.png";
    // A frame's cell is x, y, width and height in the sheet. With a margin of 1 and a step of 18,
    // (37, 19) is the third column of the second row and (1, 1) is the first tile. Frames keep
    // their playing order, not the order in the image.
    EXPECT_EQ(animations[0]["frames"],
              ordered_json({{{"sprite", stone}, {"cell", {37, 19, 16, 16}}, {"duration", 100}},
                            {{"sprite", stone}, {"cell", {1, 1, 16, 16}}, {"duration", 100}}}));
    // Checked on the text because parsing would hide it: an entry is written compactly, without
    // spaces, in a file that is otherwise indented.
    EXPECT_NE(imported.text.find("\"animations\": [{\"layer\":\"floor\""), std::string::npos);
}

TEST(TiledImport, SheetsAreNamedByContentReusedAndNeverOverwritten) {
    TempDir dir;
    const std::string sheets = dir.path("sheets");
    const ToolRun first =
        runTool({"import", kFixtures + "collection.tmx", "--out", dir.path("a.json"), "--sheets", sheets});
    ASSERT_EQ(first.status, 0) << first.err;
    // Taken from the disk and not from the room, so that the later steps use the file names the
    // import really created.
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(sheets)) names.push_back(entry.path());
    ASSERT_FALSE(names.empty());

    // The same map again: the same room, and no sheet written anew.
    const ToolRun second =
        runTool({"import", kFixtures + "collection.tmx", "--out", dir.path("b.json"), "--sheets", sheets});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("(0 new sheets)"), std::string::npos) << second.out;
    // Equal text means sheet names depend on the pictures alone, and not on the run or on the name
    // of the room file.
    EXPECT_EQ(readText(dir.path("a.json")), readText(dir.path("b.json")));

    // A different picture under one of the names stays; the import takes another name.
    std::sort(names.begin(), names.end());
    const tiled::Pixels stranger(4, 4);
    // Now a sheet's name no longer fits its content. A check for the name alone would take this
    // file as the sheet, and the room would show the wrong picture.
    ASSERT_TRUE(tiled::savePixels(stranger, names[0].string()));
    const ToolRun third =
        runTool({"import", kFixtures + "collection.tmx", "--out", dir.path("c.json"), "--sheets", sheets});
    ASSERT_EQ(third.status, 0) << third.err;
    // The foreign file must be untouched and the real picture must be saved beside it: for a stem
    // "x" the room then names "x-2.png".
    EXPECT_EQ(*tiled::loadPixels(names[0].string()), stranger);
    EXPECT_NE(readText(dir.path("c.json")).find(names[0].stem().string() + "-2.png"), std::string::npos);
}

// After an edit in Tiled, a new import makes new sheets: those of the old room that import wrote
// and that no room names any more are removed; every other file stays.
TEST(TiledImport, RemovesTheSheetsItWroteThatNoRoomUsesAnyMore) {
    TempDir dir;
    // The map is edited later on, so it is copied together with its images instead of changing the
    // fixture.
    for (const char* file : {"enc-csv.tmx", "stone.png", "glass.png"}) fs::copy_file(kFixtures + file, dir.path(file));
    const std::string map = dir.path("enc-csv.tmx");
    const std::string sheets = dir.path("rooms/sheets");
    // Map and sheet folder stay fixed and just the room's name varies, so a.json and b.json share
    // their sheets. The status is checked with EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    const auto import = [&](const std::string& room) {
        const ToolRun run = runTool({"import", map, "--out", dir.path("rooms/" + room), "--sheets", sheets});
        EXPECT_EQ(run.status, 0) << run.err;
        return run;
    };
    const auto sheetsOnDisk = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(sheets)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    import("a.json");
    import("b.json");
    // Recorded before the two foreign files are added, so it holds nothing but sheets the import
    // wrote.
    const std::vector<std::string> first = sheetsOnDisk();
    // Files import did not write: one under a name of its kind whose pixels do not match it.
    ASSERT_TRUE(tiled::savePixels(tiled::Pixels(2, 2), sheets + "/mine-0000abcd.png"));
    ASSERT_TRUE(tiled::savePixels(tiled::Pixels(2, 2), sheets + "/other.png"));

    // The glass layer's opacity changed: new sheets for it; the old ones are still named by b.json.
    std::string text = readText(map);
    // 13 is the length of the text being replaced, and the new text is just as long. The fixture
    // must spell the attribute exactly like this; if it did not, find would give npos and replace
    // would throw.
    text.replace(text.find("opacity=\"0.6\""), 13, "opacity=\"0.5\"");
    // The stream is a temporary, closed at the end of the statement, so the new text is on disk
    // before the next import reads it.
    std::ofstream(map) << text;
    // Order matters here. After a.json is written again, b.json still names the old sheets and
    // none may go; once b.json is written too, they have no user left.
    EXPECT_EQ(import("a.json").out.find("removed"), std::string::npos);
    const ToolRun last = import("b.json");
    EXPECT_NE(last.out.find("a sheet this room no longer uses and no other room names"), std::string::npos) << last.out;

    std::vector<std::string> named;
    // The expected folder content is worked out from the room itself. Names outside the "sheets"
    // folder are skipped, because a room may also use a tileset's own image directly.
    for (const std::string& sheet : tiled::sheetsNamedBy(dir.path("rooms/b.json"))) {
        if (fs::path(sheet).parent_path().filename() == "sheets") named.push_back(fs::path(sheet).filename().string());
    }
    named.push_back("mine-0000abcd.png");
    named.push_back("other.png");
    std::sort(named.begin(), named.end());
    EXPECT_EQ(sheetsOnDisk(), named) << "exactly the sheets in use, and the files import did not write";
    // The comparison above would also hold if the edit had produced no new sheets at all; this
    // proves that at least one old sheet really went away.
    EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](const std::string& name) {
        return std::find(named.begin(), named.end(), name) == named.end();
    })) << "sheets of the first import are gone";
}

// A room's sheets as written, whether its text is in the plain form import writes or in any other.
TEST(TiledImport, NamesTheSheetsOfARoomInEitherForm) {
    TempDir dir;
    // The result is sorted and free of duplicates, and it includes the default texture. In the
    // plain text wall.png appears twice, and before the rug, yet it is listed once and last.
    const std::vector<std::string> both{"floor.png", "sheets/rug-0a1b2c3d.png", "wall.png"};
    struct Case {
        const char* form;
        const char* text;
        std::vector<std::string> sheets;
    };
    const Case cases[] = {
        {"plain", R"({
  "size": [3,1],
  "sizeTile": [16,16],
  "defaultTexture": "floor.png",
  "rows": [
    [
      {"tile":1,"sprites":["wall.png","sheets/rug-0a1b2c3d.png"],"properties":{"exit":0}},
      {"tile":2,"sprites":["wall.png"]}
    ]
  ]
}
)",
         both},
        {"escaped, spaced, another key",
         R"({"size": [3, 1], "sizeTile": [16, 16], "defaultTexture": "fl\u006for.png", "note": 1,
             "rows": [[{"tile": 1, "sprites": ["wall.png", "sheets/rug-0a1b2c3d.png"]}, {"tile": 2, "sprites": []}]]})",
         both},
        {"not a room", "[1, 2]", {}},
        {"damaged", R"({"defaultTexture": "floor.png", "rows": [[{"tile":)", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tiled::sheetsNamedBy(dir.write("room.json", c.text)), c.sheets) << c.form;
    }
    // A missing file also counts as a room without sheets and does not throw.
    EXPECT_TRUE(tiled::sheetsNamedBy(dir.path("missing.json")).empty());
}

// --- The configuration edit ---

TEST(TiledConfigEdit, AddsOnceUpdatesOnReimportAndKeepsTheRestOfTheFile) {
    TempDir dir;
    // Extra members, "note" in an entry and "comment" at the top, stand for anything the tool does
    // not know and has to carry through an edit.
    const std::string config = dir.write("config.json", R"({
  "maxSize": 6,
  "minSize": 3,
  "startRooms": [ { "path": "rooms/a.json", "exits": [0, 1, 0, 0], "rarety": 2, "note": "kept" } ],
  "middleRooms": [],
  "comment": "kept too"
})");
    const std::string roomPath = dir.path("door.json");
    // Kept as a list so that the second run below can repeat it exactly and add one option.
    const std::vector<std::string> import = {"import",   kFixtures + "doors.tmx",
                                             "--out",    roomPath,
                                             "--sheets", dir.path("sheets"),
                                             "--config", config,
                                             "--kind",   "middle"};
    ToolRun run = runTool(import);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "rooms/a.json cannot be read, so there is no size to compare with";
    EXPECT_NE(run.out.find("doors: up, right and left (mask 11)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("added to"), std::string::npos) << run.out;
    ordered_json written = ordered_json::parse(readText(config));
    // The order of the keys is compared as well, which works because ordered_json keeps members in
    // the order they were read. A document that sorted its keys would reorder the user's file.
    const std::vector<std::string> keys = {"maxSize", "minSize", "startRooms", "middleRooms", "comment"};
    std::vector<std::string> order;
    for (const auto& item : written.items()) order.push_back(item.key());
    EXPECT_EQ(order, keys);
    EXPECT_EQ(written["startRooms"][0]["note"], "kept");
    ASSERT_EQ(written["middleRooms"].size(), 1u);
    EXPECT_EQ(written["middleRooms"][0]["path"], tiled::roomRelative(roomPath));
    // Doors 0, 1 and 3 from the mask 11. With no --weight given, a new entry gets a "rarety" of 1.
    EXPECT_EQ(written["middleRooms"][0]["exits"], ordered_json({1, 1, 0, 1}));
    EXPECT_EQ(written["middleRooms"][0]["rarety"], 1);

    // Again, with a weight: the one entry is updated in place.
    std::vector<std::string> again = import;
    again.insert(again.end(), {"--weight", "3"});
    run = runTool(again);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("updated in"), std::string::npos) << run.out;
    written = ordered_json::parse(readText(config));
    // Still one entry: the room is recognised by its path, so importing it again updates the entry
    // and does not add another.
    ASSERT_EQ(written["middleRooms"].size(), 1u);
    EXPECT_EQ(written["middleRooms"][0]["rarety"], 3);
    EXPECT_EQ(written["comment"], "kept too");
}

TEST(TiledConfigEdit, SaysWhenTheRoomHasNoDoorsOrIsListedAsAnotherKind) {
    TempDir dir;
    const std::string room = dir.path("room.json");
    // The configuration already lists the output path as a start room. The path is written the way
    // the tool would write it, and dump() adds the quotes and escapes any character that needs it.
    const std::string config =
        dir.write("config.json", "{\"startRooms\": [{\"path\": " + ordered_json(tiled::roomRelative(room)).dump() +
                                     ", \"exits\": [0, 0, 0, 0], \"rarety\": 1}], \"middleRooms\": []}\n");
    const ToolRun run = runTool({"import", kFixtures + "enc-csv.tmx", "--out", room, "--sheets", dir.path("sheets"),
                                 "--config", config, "--kind", "middle"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: the room has no doors (no \"exit\" on a tile or object)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("config.json: warning: the room is listed as startRooms[0] too, which is kept"),
              std::string::npos)
        << run.err;
    // Being listed under two kinds is allowed, so the old entry stays and the new one is added;
    // the warning is there to let the user decide.
    const ordered_json written = ordered_json::parse(readText(config));
    EXPECT_EQ(written["startRooms"].size(), 1u);
    EXPECT_EQ(written["middleRooms"].size(), 1u);
}

TEST(TiledConfigEdit, WarnsWhenTheRoomIsNotThePixelSizeOfTheListedRooms) {
    TempDir dir;
    // The listed room is a real one of the game, found relative to the working directory, since
    // its pixel size has to be read from its file. The extra pair of braces makes "middleRooms" a
    // list holding one object.
    const ordered_json config = {
        {"minSize", 2},
        {"maxSize", 3},
        {"middleRooms",
         {{{"path", "assets/mapData/maps/basicDungeon/middle/Hall_RL.json"}, {"exits", {0, 1, 0, 1}}, {"rarety", 1}}}}};
    const std::string configPath = dir.write("config.json", config.dump(2));
    const ToolRun run = runTool({"import", kFixtures + "doors.tmx", "--out", dir.path("room.json"), "--sheets",
                                 dir.path("sheets"), "--config", configPath, "--kind", "middle"});
    EXPECT_EQ(run.status, 0) << run.err;
    // 6 x 5 tiles of 16 pixels make 96 x 80. Sizes are compared in pixels, so rooms with other
    // tile sizes can still match.
    EXPECT_NE(run.err.find("warning: this room is 96 x 80 pixels, the rooms of " + configPath + " are 640 x 480"),
              std::string::npos)
        << run.err;
}

// A 6 x 5 room of 16-pixel tiles whose one door is on the left, at `row`.
std::string roomWithLeftDoorAt(int row) {
    ordered_json rows = ordered_json::array();
    // Rows without the door are empty lists, meaning tiles that all show the default texture, but
    // they must be present so that the row index stays the door's height.
    for (int r = 0; r < 5; ++r) {
        ordered_json tiles = ordered_json::array();
        if (r == row) {
            // Column 0 and exit 3, the left side. The sheet is the game's own default picture, so
            // the room needs no files of its own.
            tiles.push_back({{"tile", 0},
                             {"sprites", {"assets/mapData/assets/default/Missing.png"}},
                             {"properties", {{"exit", 3}}}});
        }
        rows.push_back(tiles);
    }
    return ordered_json{{"size", {6, 5}},
                        {"sizeTile", {16, 16}},
                        {"defaultTexture", "assets/mapData/assets/default/Missing.png"},
                        {"rows", rows}}
        .dump(1);
}

TEST(TiledConfigEdit, WarnsOfADoorThatMissesTheDoorsOfTheRoomsThatCanLieBesideIt) {
    // doors.tmx has its right door at row 2; far rooms have their left door at row 4, the near one
    // at row 2. A start room never lies beside another start room.
    struct Case {
        const char* kind;
        std::string missed;  // the rooms named, empty for none
    };
    // As a start room the new one can have just the middle rooms to its right, and far.json
    // misses. As a middle room it can also lie beside startFar.json, so two are named. The row 2
    // door spans pixels 32 to 48 and a row 4 door 64 to 80, which do not overlap.
    const Case cases[] = {
        {"start", "room far.json that can lie to its right"},
        {"middle", "2 rooms (startFar.json and far.json) that can lie to its right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        // Writes the room file and returns the entry that lists it, so the configuration and the
        // files it refers to cannot drift apart. The exits match the room's one left door.
        const auto entry = [&](const char* name, int row) {
            return ordered_json{
                {"path", dir.write(name, roomWithLeftDoorAt(row))}, {"exits", {0, 0, 0, 1}}, {"rarety", 1}};
        };
        const ordered_json config = {{"startRooms", {entry("startFar.json", 4)}},
                                     {"middleRooms", {entry("far.json", 4), entry("near.json", 2)}}};
        const std::string configPath = dir.write("config.json", config.dump(2));
        const ToolRun run = runTool({"import", kFixtures + "doors.tmx", "--out", dir.path("room.json"), "--sheets",
                                     dir.path("sheets"), "--config", configPath, "--kind", c.kind});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("doors.tmx:2:1: warning: its right door at row 2 (pixels 32–48) does not meet the left "
                               "door of " +
                               c.missed + " in " + configPath + ": the openings do not overlap"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("near.json"), std::string::npos) << "its door meets: " << run.err;
        // The new room has a left door as well, but that could meet only a right door, and the
        // listed rooms have none. With nothing to compare there must be no warning.
        EXPECT_EQ(run.err.find("its left door"), std::string::npos) << "no listed room has a right door: " << run.err;
        EXPECT_NE(run.out.find("added to"), std::string::npos) << "a warning, and the room listed all the same";
    }
}

TEST(TiledConfigEdit, CollapsesDuplicatesAndUpdatesExitsKeepingTheWeight) {
    // The first and third paths are the same once "./" is resolved, so they are two entries for
    // one room, with different weights and another room between them.
    ordered_json config = ordered_json::parse(R"({"endRooms": [
        {"path": "rooms/./x.json", "exits": [0, 0, 0, 0], "rarety": 5},
        {"path": "rooms/y.json", "exits": [1, 0, 0, 0], "rarety": 1},
        {"path": "rooms/x.json", "exits": [0, 0, 0, 0], "rarety": 1}]})");
    // No weight is given, which means "leave it as it is" and not "reset it to 1".
    const tiled::ConfigChange change =
        tiled::addRoom(config, tiled::RoomKind::End, "rooms/x.json", {0, 0, 1, 0}, std::nullopt);
    EXPECT_FALSE(change.added);
    // The first of the duplicates stays in its place, gets the new exits and keeps its own weight
    // of 5. The later one is dropped, and y.json is now second.
    ASSERT_EQ(config["endRooms"].size(), 2u);
    EXPECT_EQ(config["endRooms"][0]["exits"], ordered_json({0, 0, 1, 0}));
    EXPECT_EQ(config["endRooms"][0]["rarety"], 5);
    EXPECT_EQ(config["endRooms"][1]["path"], "rooms/y.json");
}

TEST(TiledConfigEdit, RefusesAConfigurationItCannotEditAndLeavesItAsItWas) {
    TempDir dir;
    // Not an object, a list that is none, cut short, text after the value (which writing it back
    // would lose), values nested past the limit.
    const std::string deep = "{\"minSize\": " + std::string(tiled::kMaxConfigurationNesting, '[') + "3" +
                             std::string(tiled::kMaxConfigurationNesting, ']') + "}";
    for (const std::string& content : {std::string("[1, 2]"), std::string("{\"middleRooms\": 4}"),
                                       std::string("{\"minSize\": "), std::string("{\"minSize\": 3} {}"), deep}) {
        SCOPED_TRACE(content);
        const std::string config = dir.write("config.json", content);
        const ToolRun run = runTool({"import", kFixtures + "doors.tmx", "--out", dir.path("room.json"), "--sheets",
                                     dir.path("sheets"), "--config", config, "--kind", "middle"});
        EXPECT_EQ(run.status, tiled::kRefused);
        EXPECT_NE(run.err.find("config.json"), std::string::npos) << run.err;
        // Compared as text, not as parsed values, so even a change of spacing would show.
        EXPECT_EQ(readText(config), content);
        // Refused before the room and its sheets are written.
        EXPECT_FALSE(fs::exists(dir.path("room.json")));
        EXPECT_FALSE(fs::exists(dir.path("sheets")));
    }
}

TEST(TiledConfigEdit, CountsTheIndentedLengthOfAConfigurationWithoutWritingIt) {
    // The texts pick out where an indented dump is hard to count: empty lists and objects, which
    // stay on one line, indentation that grows with depth, characters that are escaped or take two
    // bytes, and numbers such as -0.0 and 1.5e300. The length is in bytes and must match exactly
    // what dump would produce.
    for (const char* text : {"{}", "[]", "{\"a\": 1}", "[1, 2, [3, []], {}]", "{\"deep\": [[[[{\"b\": [null]}]]]]}",
                             "{\"e\": \"\\u0001\\\"é\", \"k\": {\"z\": -0.0, \"w\": [true, 1.5e300]}}"}) {
        const nlohmann::ordered_json value = nlohmann::ordered_json::parse(text);
        EXPECT_EQ(tiled::indentedSize(value), value.dump(tiled::kIndent).size()) << text;
    }
}

// --- Writing files ---

TEST(TiledFileWrite, ReplacesALinkOrWhereItLeadsKeepsTheModeAndClearsADeadRunsTemporaries) {
    TempDir dir;
    const std::string victim = dir.write("victim.txt", "secret");
    const std::string planted = dir.path("room.json");
    fs::create_symlink(victim, planted);
    // By default the link itself is replaced by a regular file, which is the behaviour for rooms;
    // the file it pointed to is left alone.
    tiled::writeFileAtomically(planted, "room");
    EXPECT_EQ(readText(victim), "secret") << "a link at the output is replaced, not followed";
    EXPECT_FALSE(fs::is_symlink(planted));
    EXPECT_EQ(readText(planted), "room");

    const std::string config = dir.write("real.json", "{}");
    // An unusual mode on purpose. Replacing a file by a new one would otherwise give it the
    // default permissions, so a match afterwards shows the mode was carried over.
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string link = dir.path("config.json");
    fs::create_symlink(config, link);
    tiled::writeFileAtomically(link, "{\"a\": 1}", tiled::AtLink::Follow);
    EXPECT_TRUE(fs::is_symlink(link)) << "a configuration reached through a link keeps its link";
    EXPECT_EQ(readText(config), "{\"a\": 1}");
    EXPECT_EQ(fs::status(config).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // The temporaries of a process that is gone are removed; those of a live one are not.
    const std::string dead = dir.write(".real.json.tmp.999999999.a1b2c3", "half");
    const std::string live = dir.write(".real.json.tmp.1.a1b2c3", "half");
    tiled::writeFileAtomically(config, "{}");
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path("")))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // The full listing also shows that the three writes left no temporary files of their own. The
    // names that start with a dot sort before the letters.
    EXPECT_EQ(left, (std::vector<std::string>{".real.json.tmp.1.a1b2c3", "config.json", "real.json", "room.json",
                                              "victim.txt"}));
}

// --- The command line ---

TEST(TiledCommandLine, UsageErrorsGoToStandardErrorWithStatus2) {
    // In order: no command, an unknown one, no map, an unknown option, an option without its
    // value, --config and --kind each without the other, an unknown kind, a negative weight, two
    // inputs, an option that export does not take, and an export onto its own input. They are
    // caught from the arguments alone, so the named files do not exist.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"paint"},
        {"import"},
        {"import", "a.tmx", "--frobnicate"},
        {"import", "a.tmx", "--out"},
        {"import", "a.tmx", "--config", "c.json"},
        {"import", "a.tmx", "--kind", "start"},
        {"import", "a.tmx", "--config", "c.json", "--kind", "side"},
        {"import", "a.tmx", "--config", "c.json", "--kind", "end", "--weight", "-1"},
        {"import", "a.tmx", "b.tmx"},
        {"export", "room.json", "--sheets", "x"},
        {"export", "room.json", "--out", "room.json"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const ToolRun run = runTool(arguments);
        // The first case has no arguments, so its label must not read arguments[0].
        EXPECT_EQ(run.status, tiled::kUsageError) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_NE(run.err.find("usage: cairnholt_tiled"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    const ToolRun help = runTool({"--help"});
    // A switch that takes no value must not be given one with "=".
    EXPECT_EQ(runTool({"export", "room.json", "--tmj=yes"}).status, tiled::kUsageError);
    // After "--" both names are inputs, which is still one too many; the marker lifts no limit.
    EXPECT_EQ(runTool({"import", "--", "a.tmx", "b.tmx"}).status, tiled::kUsageError);
    // Help that was asked for is a success and goes to standard output, unlike the usage text of
    // an error.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("\"variants\""), std::string::npos);
}

TEST(TiledCommandLine, TakesOptionValuesAttachedAndInputsAfterDoubleDash) {
    TempDir dir;
    const std::string room = dir.path("room.json");
    const ToolRun imported =
        runTool({"import", "--out=" + room, "--sheets=" + dir.path("sheets"), "--", kFixtures + "doors.tmx"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The export reads the room that the import just wrote, so this also checks that the tool
    // accepts its own output. The ending .tmj gives a JSON map, which can be parsed here.
    const ToolRun exported = runTool({"export", room, "--out=" + dir.path("map.tmj")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(ordered_json::parse(readText(dir.path("map.tmj")))["type"], "map");
}

TEST(TiledCommandLine, ExportRefusesARoomTheGameCannotLoad) {
    TempDir dir;
    // A tile width of 0 is the one value out of range that the message must single out. It is
    // named by its path in the document, /sizeTile/0, and not by line and column.
    const std::string room =
        dir.write("room.json", R"({"size": [2, 2], "sizeTile": [0, 16], "defaultTexture": "x.png"})");
    const ToolRun run = runTool({"export", room});
    EXPECT_EQ(run.status, tiled::kRefused);
    // Worded as the checker words it, at the value at fault.
    EXPECT_NE(run.err.find("room.json: error: the game cannot load this room: \"sizeTile\"[0] must be a whole number "
                           "from 1 to 4096, not 0 (at /sizeTile/0)"),
              std::string::npos)
        << run.err;
    // No --out was given, so the check is for a map named after the room, beside it.
    EXPECT_FALSE(fs::exists(dir.path("room.tmx")));
}

TEST(TiledCommandLine, ColourOnlyWhenAskedFor) {
    // The position is file, line and column, printed in that order before the severity.
    const Finding diagnostic = tiled::findingAt(Severity::Error, tiled::SourcePos{"m.tmx", 3, 7}, "no");
    EXPECT_EQ(tiled::formatDiagnostic(diagnostic, false), "m.tmx:3:7: error: no");
    EXPECT_NE(tiled::formatDiagnostic(diagnostic, true).find("\033["), std::string::npos);
    // With NO_COLOR set, the answer for standard output, descriptor 1, has to be no. The variable
    // belongs to the whole process, so it is removed again before other tests run.
    setenv("NO_COLOR", "1", 1);
    EXPECT_FALSE(coloursWantedOn(1));
    unsetenv("NO_COLOR");
}

}  // namespace
