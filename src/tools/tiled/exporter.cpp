/*
 * Turns one room file of the game into a Tiled map, as XML or JSON, plus a .tsx file for each
 * tileset it needs. MapWriter reads the room, then collect stacks its sprites into cells, numbers
 * the tilesets and records the doors. The tileset files are named next, since both map formats
 * write those names, and the finished text is signed last. exportRoom keeps everything in memory;
 * writeExport alone puts it on disk. writtenByExport recomputes the signature to tell an untouched
 * export from a map saved since.
 */
#include "tiled/exporter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "core/dataFile.h"
#include "core/dataPaths.h"
#include "core/jsonRead.h"
#include "tiled/fileWrite.h"
#include "tiled/pixels.h"
#include "tiled/readerCommon.h"
#include "tiled/tiledMap.h"
#include "tilemap/mapFile.h"
#include "tilemap/roomFaultWords.h"
#include "tilemap/sheetStore.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace tiled {
namespace {

// The room as read. Each tile carries its own column and row, so a position in `rows` must not be
// taken for a place in the room.
struct RoomData {
    int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    std::vector<std::vector<Tile>> rows;
};

// Converts each failure into a Refusal naming the room, with line and column 0 because no position
// in the text is known.
RoomData readRoom(const std::string& roomPath) {
    RoomData room;
    // Lives outside the try because the handler passes it to wordFault to word the fault.
    nlohmann::json document;
    try {
        document = jsonRead::readFile(roomPath, mapFile::kMaxRoomFileBytes, "a room file");
        mapFile::RoomTiles read = mapFile::readRoomTiles(document);
        room.width = read.width;
        room.height = read.height;
        room.tileWidth = read.tileWidth;
        room.tileHeight = read.tileHeight;
        room.rows = std::move(read.rows);
    } catch (const DataFault& fault) {
        const auto [at, message] = mapFile::wordFault(fault, document);
        throw Refusal(SourcePos{roomPath, 0, 0}, "the game cannot load this room: " + message +
                                                     (at.empty() ? "" : " (at " + at.to_string() + ")"));
    } catch (const std::exception& error) {
        throw Refusal(SourcePos{roomPath, 0, 0}, std::string("the game cannot load this room: ") + error.what());
    }
    return room;
}

// One tileset of the exported map: a sheet cut into the room's cells, or one image drawn whole.
struct ExportTileset {
    std::string sheet;  // as the room names it
    // Also set by gidOf for a sheet smaller than a cell, even when the room did not ask for the
    // whole image.
    bool whole = false;
    std::string imagePath;  // relative to the map's folder
    int imageWidth = 0, imageHeight = 0;
    // Both stay 1 for an image drawn whole, which takes a single id.
    int columns = 1, tileCount = 1;
    // The tileset owns the ids from firstGid to firstGid + tileCount - 1; 0 belongs to none, as it
    // marks an empty cell.
    int firstGid = 1;
    std::optional<int> exit;  // a door sheet: the exit of every cell that shows it
    std::string file;         // its .tsx, relative to the map's folder
};

// The marker of a map written by this tool: the FNV-1a hash of the file's text in which the marker's
// own digits read as zeros. A map edited and saved since, by Tiled or by hand, no longer matches.
constexpr const char* kMarkerProperty = "cairnholtExport";
constexpr const char* kMarkerPrefix = "cairnholt_tiled:";
// Sixteen hexadecimal digits hold all 64 bits of the hash.
constexpr std::size_t kMarkerDigits = 16;
// Names tried for one tileset's file before the export gives up.
constexpr int kMaxTilesetFileAttempts = 1000;

// The multiplication is meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
std::uint64_t textHash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char character : text) {
        // Without the cast a byte above 127 would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        hash ^= static_cast<unsigned char>(character);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Fills the text from the right, four bits a digit. Short values are padded with zeros and bits
// that do not fit are dropped: 10 in four digits gives "000a", 0x1a2b in two gives "2b".
std::string hexDigits(std::uint64_t value, std::size_t digits) {
    std::string text(digits, '0');
    for (std::size_t at = digits; at-- > 0; value >>= 4) text[at] = "0123456789abcdef"[value & 15u];
    return text;
}

// Has the length of the signed marker, so filling in the digits moves no other text.
std::string unsignedMarker() { return kMarkerPrefix + std::string(kMarkerDigits, '0'); }

// Fills in the marker's digits of a text that holds unsignedMarker() once.
std::string signedText(std::string text) {
    const std::size_t at = text.find(unsignedMarker());
    if (at == std::string::npos) return text;
    // Hashed while the digits are still zeros; writtenByExport restores those zeros before it
    // hashes, so the two must agree on this form.
    const std::string digits = hexDigits(textHash(text), kMarkerDigits);
    text.replace(at + std::string(kMarkerPrefix).size(), kMarkerDigits, digits);
    return text;
}

// The folder a sheet lies in, which says what it shows ("floor", "wall"); a sheet in no folder is
// named by itself.
std::string folderOf(const std::string& sheet) {
    // "tiles/wall/brick.png" gives "wall", while "brick.png" has no folder and gives "brick".
    const fs::path path(sheet);
    const std::string folder = path.parent_path().filename().string();
    return folder.empty() ? path.stem().string() : folder;
}

// What the layers hold, named by the folders of their sheets, the most used first, at most three;
// a name given twice is numbered.
std::vector<std::string> layerNames(const std::vector<std::map<std::string, int>>& foldersByLayer) {
    std::vector<std::string> names;
    std::map<std::string, int> given;
    for (const std::map<std::string, int>& folders : foldersByLayer) {
        std::vector<std::pair<int, std::string>> byUse;
        // Negated counts make the ascending sort put the most used first and settle ties by name:
        // wall 5, floor 5 and door 2 become "floor, wall, door".
        for (const auto& [folder, uses] : folders) byUse.emplace_back(-uses, folder);
        std::sort(byUse.begin(), byUse.end());
        std::string name;
        for (std::size_t index = 0; index < byUse.size() && index < 3; ++index) {
            name += (index == 0 ? "" : ", ") + byUse[index].second;
        }
        if (name.empty()) name = "empty";
        // The first layer of a name keeps it bare and the next is numbered from 2: "floor", then
        // "floor 2".
        const int count = ++given[name];
        names.push_back(count == 1 ? name : name + " " + std::to_string(count));
    }
    return names;
}

// Works on the path text alone, without following links; relative inputs count from the current
// directory. For the map "/a/maps/r.tmx" the image "/a/img/w.png" becomes "../img/w.png". Where no
// relative path exists, as between two Windows drives, the absolute one is used.
std::string mapRelative(const std::string& path, const std::string& mapPath) {
    const fs::path absolute = fs::absolute(path).lexically_normal();
    const fs::path folder = fs::absolute(mapPath).lexically_normal().parent_path();
    const fs::path relative = absolute.lexically_relative(folder);
    return relative.empty() ? absolute.string() : relative.string();
}

// Holds the state of one export. Call collect once, before anything else: it resets the cells and
// exits but adds to the tilesets and folder counts. placeTilesetFiles must then run before tmx or
// tmj.
class MapWriter {
public:
    // Reading the room here means a refused room leaves no writer behind. The warnings are held by
    // reference and must outlive the writer.
    MapWriter(const std::string& roomPath, const std::string& mapPath, Warnings& warnings)
        : roomPath(roomPath), mapPath(mapPath), warnings(warnings), room(readRoom(roomPath)) {}

    // The room and every sheet read for it, the missing image among them.
    std::vector<std::string> filesRead() const {
        // The missing image is listed whether or not a sheet fell back to it, and a sheet used
        // both cut and whole appears twice.
        std::vector<std::string> files{roomPath, kMissingTexturePath};
        for (const ExportTileset& tileset : tilesets) files.push_back(tileset.sheet);
        return files;
    }

    // Walks the tiles once, filling cells, exits, tilesets, door uses and folder counts together;
    // the exits of the tilesets and the layer names are settled only after the last tile.
    void collect() {
        depth = 0;
        // One stack of ids per cell, row by row; the position in a stack is the layer.
        cells.assign(static_cast<std::size_t>(room.width) * static_cast<std::size_t>(room.height), {});
        // -1 stands for no door; 0 and above are exits.
        exits.assign(cells.size(), -1);
        bool warnedOutside = false;
        bool warnedTwice = false;
        for (const std::vector<Tile>& row : room.rows) {
            for (const Tile& tile : row) {
                // Skipping these tiles also keeps the index below inside `cells`. A tile without
                // sprites is dropped silently, and one warning serves the whole room.
                if (tile.column >= room.width || tile.row >= room.height) {
                    if (!tile.sprites.empty() && !warnedOutside) {
                        warnings.add(SourcePos{roomPath, 0, 0},
                                     "tiles beyond the room's \"size\" are drawn by the game but not exported");
                        warnedOutside = true;
                    }
                    continue;
                }
                // In a room 10 cells wide, column 3 of row 2 is cell 23.
                const std::size_t at = static_cast<std::size_t>(tile.row * room.width + tile.column);
                // A cell counts as taken once it holds a sprite or a door, so a first tile with
                // neither still leaves room for a second.
                if (!cells[at].empty() || exits[at] >= 0) {
                    if (!warnedTwice) {
                        warnings.add(SourcePos{roomPath, 0, 0}, "a column is given twice in row " +
                                                                    std::to_string(tile.row) +
                                                                    ": only its first tile is exported");
                        warnedTwice = true;
                    }
                    continue;
                }
                for (std::size_t layer = 0; layer < tile.sprites.size(); ++layer) {
                    // The raw flag of the sprite at the same index decides whether its sheet is
                    // drawn whole, so `sprites` and `rawFlags` are read in step.
                    cells[at].push_back(gidOf(tile.sprites[layer], tile.rawFlags[layer]));
                    // Called for every sprite, which gives doorUses an entry for each tileset; the
                    // loop after the tiles relies on that.
                    noteUse(tilesetAt(cells[at].back()), tile.exit);
                    if (foldersByLayer.size() <= layer) foldersByLayer.resize(layer + 1);
                    ++foldersByLayer[layer][folderOf(tile.sprites[layer])];
                }
                exits[at] = tile.exit;
                // The deepest stack sets the number of tile layers; shallower cells are filled up
                // with 0 when the map is written.
                depth = std::max(depth, static_cast<int>(tile.sprites.size()));
            }
        }
        for (std::size_t index = 0; index < tilesets.size(); ++index) {
            // A sheet seen only at doors of one side carries that exit on its tiles. A mixed one
            // gets none, or painting it elsewhere would make a door; its doors are still written
            // as objects.
            if (!doorUses[index].mixed) tilesets[index].exit = doorUses[index].exit;
        }
        names = layerNames(foldersByLayer);
    }

    // The sheets of several cells, of which Tiled shows the first where the game draws any.
    std::vector<std::string> firstCellSheets() const {
        std::vector<std::string> sheets;
        for (const ExportTileset& tileset : tilesets) {
            // An image drawn whole, or a sheet of a single cell, has no other cell that could be
            // drawn.
            if (!tileset.whole && tileset.tileCount > 1) sheets.push_back(tileset.sheet);
        }
        return sheets;
    }

    // Chooses each tileset's .tsx beside the map: the sheet's name, shared with the other exports of
    // the folder where that file holds the same tileset; a file that differs is never replaced, the
    // tileset then takes a name of its own content.
    void placeTilesetFiles(ExportedMap& exported) {
        // Names already given in this map, so that no two of its tilesets share a file.
        std::set<std::string> taken;
        const fs::path folder = fs::absolute(mapPath).lexically_normal().parent_path();
        for (ExportTileset& tileset : tilesets) {
            // The text leaves out firstGid, which belongs to the map, so the same tileset numbered
            // differently in another export still compares equal.
            const std::string text = tsxText(tileset);
            const std::string stem = fileStem(tileset);
            const std::string hashed = stem + "-" + hexDigits(textHash(text), 8);
            bool placed = false;
            // The sheet's name, else one of its content; numbered where the same tileset is in
            // the map twice (a sheet named by two spellings of its path).
            for (int attempt = 1; attempt <= kMaxTilesetFileAttempts && !placed; ++attempt) {
                // For a stem "floor" the names tried run "floor.tsx", "floor-1a2b3c4d.tsx",
                // "floor-1a2b3c4d-2.tsx" and so on.
                const std::string name = attempt == 1   ? stem + ".tsx"
                                         : attempt == 2 ? hashed + ".tsx"
                                                        : hashed + "-" + std::to_string(attempt - 1) + ".tsx";
                if (taken.count(name) != 0) continue;
                const fs::path path = folder / name;
                std::error_code error;
                // symlink_status looks at the link itself, so a link leading nowhere counts as an
                // existing file rather than a free name.
                if (fs::exists(fs::symlink_status(path, error))) {
                    std::string existing;
                    // readAll returns something true on failure, so a file that cannot be read is
                    // passed over like one that differs.
                    if (dataFile::readAll(path.string(), existing, reader::kMaxMapFileBytes, "a tileset") ||
                        existing != text)
                        continue;
                    // Reused as it is: it goes into this list, not among the files to write.
                    exported.sharedTilesets.push_back(path.string());
                } else {
                    exported.tilesets.push_back(ExportedFile{path.string(), text});
                }
                tileset.file = name;
                taken.insert(name);
                placed = true;
            }
            // Reached only when every attempt met a name taken in this map or a file with other
            // content.
            if (!placed) {
                throw Refusal(SourcePos{(folder / (stem + ".tsx")).string(), 0, 0},
                              "this file and those named \"" + hashed +
                                  "-*.tsx\" hold other tilesets, which the export does not replace");
            }
        }
    }

    // The XML declaration and the root element of a file in Tiled 1.8's own form.
    static pugi::xml_node tiledRoot(pugi::xml_document& document, const char* name) {
        // The returned node is a handle into `document`, which must outlive it. Attributes are
        // saved in the order they are appended.
        pugi::xml_node declaration = document.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        pugi::xml_node root = document.append_child(name);
        root.append_attribute("version") = "1.8";
        root.append_attribute("tiledversion") = "1.8.2";
        return root;
    }

    // Builds the XML form. It needs the layer names from collect and the file names from
    // placeTilesetFiles.
    std::string tmx() const {
        pugi::xml_document document;
        pugi::xml_node map = tiledRoot(document, "map");
        map.append_attribute("orientation") = "orthogonal";
        map.append_attribute("renderorder") = "right-down";
        map.append_attribute("width") = room.width;
        map.append_attribute("height") = room.height;
        map.append_attribute("tilewidth") = room.tileWidth;
        map.append_attribute("tileheight") = room.tileHeight;
        map.append_attribute("infinite") = 0;
        // Tile layers take the ids 1 to depth and the door group depth + 1: with three layers the
        // group is 4 and the next free id 5.
        map.append_attribute("nextlayerid") = depth + 2;
        // Counted ahead because this attribute is appended before the door objects are numbered
        // from 1.
        map.append_attribute("nextobjectid") = doorCount() + 1;
        pugi::xml_node marker = map.append_child("properties").append_child("property");
        marker.append_attribute("name") = kMarkerProperty;
        // The digits stay zeros until signedText fills them in at the end.
        marker.append_attribute("value") = unsignedMarker().c_str();
        for (const ExportTileset& tileset : tilesets) {
            pugi::xml_node node = map.append_child("tileset");
            node.append_attribute("firstgid") = tileset.firstGid;
            node.append_attribute("source") = tileset.file.c_str();
        }
        for (int layer = 0; layer < depth; ++layer) {
            pugi::xml_node node = map.append_child("layer");
            node.append_attribute("id") = layer + 1;
            node.append_attribute("name") = names[static_cast<std::size_t>(layer)].c_str();
            node.append_attribute("width") = room.width;
            node.append_attribute("height") = room.height;
            pugi::xml_node data = node.append_child("data");
            data.append_attribute("encoding") = "csv";
            data.append_child(pugi::node_pcdata).set_value(csv(layer).c_str());
        }
        pugi::xml_node doors = map.append_child("objectgroup");
        doors.append_attribute("id") = depth + 1;
        doors.append_attribute("name") = "doors";
        doors.append_attribute("visible") = 0;
        int objectId = 1;
        // Each door becomes a rectangle of one cell, placed in pixels: column 3 with tiles 16 wide
        // starts at x 48.
        forEachDoor([&](int column, int row, int exit) {
            pugi::xml_node object = doors.append_child("object");
            object.append_attribute("id") = objectId++;
            object.append_attribute("x") = column * room.tileWidth;
            object.append_attribute("y") = row * room.tileHeight;
            object.append_attribute("width") = room.tileWidth;
            object.append_attribute("height") = room.tileHeight;
            pugi::xml_node property = object.append_child("properties").append_child("property");
            property.append_attribute("name") = "exit";
            property.append_attribute("type") = "int";
            property.append_attribute("value") = exit;
        });
        std::ostringstream text;
        document.save(text, " ");
        // Signing comes last, since a change to the text after it would break the match.
        return signedText(text.str());
    }

    // Builds the same map as tmx in JSON. ordered_json keeps the keys in the order they are set,
    // here alphabetical.
    std::string tmj() const {
        ordered_json map;
        map["compressionlevel"] = -1;
        map["height"] = room.height;
        map["infinite"] = false;
        ordered_json layers = ordered_json::array();
        for (int layer = 0; layer < depth; ++layer) {
            ordered_json data = ordered_json::array();
            // `cells` already runs row by row, so its order serves as the layer's flat data array;
            // a stack that ends below this layer gives 0.
            for (std::size_t at = 0; at < cells.size(); ++at) {
                data.push_back(static_cast<std::size_t>(layer) < cells[at].size()
                                   ? cells[at][static_cast<std::size_t>(layer)]
                                   : 0);
            }
            layers.push_back({{"data", data},
                              {"height", room.height},
                              {"id", layer + 1},
                              {"name", names[static_cast<std::size_t>(layer)]},
                              {"opacity", 1},
                              {"type", "tilelayer"},
                              {"visible", true},
                              {"width", room.width},
                              {"x", 0},
                              {"y", 0}});
        }
        ordered_json objects = ordered_json::array();
        int objectId = 1;
        forEachDoor([&](int column, int row, int exit) {
            objects.push_back(
                {{"height", room.tileHeight},
                 {"id", objectId++},
                 {"name", ""},
                 {"properties", ordered_json::array({{{"name", "exit"}, {"type", "int"}, {"value", exit}}})},
                 {"rotation", 0},
                 {"type", ""},
                 {"visible", true},
                 {"width", room.tileWidth},
                 {"x", column * room.tileWidth},
                 {"y", row * room.tileHeight}});
        });
        layers.push_back({{"draworder", "topdown"},
                          {"id", depth + 1},
                          {"name", "doors"},
                          {"objects", objects},
                          {"opacity", 1},
                          {"type", "objectgroup"},
                          {"visible", false},
                          {"x", 0},
                          {"y", 0}});
        map["layers"] = layers;
        map["nextlayerid"] = depth + 2;
        // forEachDoor has left objectId one past the last door, so this has to follow that loop.
        map["nextobjectid"] = objectId;
        map["orientation"] = "orthogonal";
        map["properties"] =
            ordered_json::array({{{"name", kMarkerProperty}, {"type", "string"}, {"value", unsignedMarker()}}});
        map["renderorder"] = "right-down";
        map["tiledversion"] = "1.8.2";
        map["tileheight"] = room.tileHeight;
        ordered_json sets = ordered_json::array();
        for (const ExportTileset& tileset : tilesets) {
            sets.push_back({{"firstgid", tileset.firstGid}, {"source", tileset.file}});
        }
        map["tilesets"] = sets;
        map["tilewidth"] = room.tileWidth;
        map["type"] = "map";
        map["version"] = "1.8";
        map["width"] = room.width;
        // The closing newline is added before signing because it is part of the hashed text.
        return signedText(map.dump(1) + "\n");
    }

private:
    // Uses the same test as forEachDoor, exit >= 0; if the two differed, the XML map's next object
    // id would be wrong.
    int doorCount() const {
        int count = 0;
        for (int exit : exits) count += exit >= 0 ? 1 : 0;
        return count;
    }

    // Visits doors from left to right and top to bottom, so both formats give a door the same
    // object id.
    template <typename Visit>
    void forEachDoor(Visit visit) const {
        for (int row = 0; row < room.height; ++row) {
            for (int column = 0; column < room.width; ++column) {
                const int exit = exits[static_cast<std::size_t>(row * room.width + column)];
                if (exit >= 0) visit(column, row, exit);
            }
        }
    }

    // A comma follows every number but the very last, also at a line's end: a layer of two by two
    // holding 1, 0, 3, 4 reads "1,0," and then "3,4", with a newline before and after each line.
    std::string csv(int layer) const {
        std::string text = "\n";
        for (int row = 0; row < room.height; ++row) {
            for (int column = 0; column < room.width; ++column) {
                const std::vector<int>& stack = cells[static_cast<std::size_t>(row * room.width + column)];
                text += std::to_string(
                    static_cast<std::size_t>(layer) < stack.size() ? stack[static_cast<std::size_t>(layer)] : 0);
                if (row + 1 < room.height || column + 1 < room.width) text += ",";
            }
            text += "\n";
        }
        return text;
    }

    // The tileset as Tiled writes a .tsx; its image paths are relative to the map's folder, where
    // the file lies.
    std::string tsxText(const ExportTileset& tileset) const {
        pugi::xml_document document;
        pugi::xml_node node = tiledRoot(document, "tileset");
        node.append_attribute("name") = tilesetName(tileset).c_str();
        // An image drawn whole is a single tile of the image's own size, not of the room's cell
        // size.
        node.append_attribute("tilewidth") = tileset.whole ? tileset.imageWidth : room.tileWidth;
        node.append_attribute("tileheight") = tileset.whole ? tileset.imageHeight : room.tileHeight;
        node.append_attribute("tilecount") = tileset.tileCount;
        // Tiled uses 0 columns for a tileset made of separate images, the form written for a whole
        // image.
        node.append_attribute("columns") = tileset.whole ? 0 : tileset.columns;
        // Dereferences the exit, so both uses first check that the tileset has one.
        const auto appendExit = [&](pugi::xml_node tile) {
            pugi::xml_node property = tile.append_child("properties").append_child("property");
            property.append_attribute("name") = "exit";
            property.append_attribute("type") = "int";
            property.append_attribute("value") = *tileset.exit;
        };
        if (tileset.whole) {
            pugi::xml_node offset = node.append_child("tileoffset");
            offset.append_attribute("x") = 0;
            // Tiled aligns a tile with the bottom of its cell and lets it grow upwards. An image
            // 48 high in cells of 16 is moved down by 32 so that its top meets the cell's top; one
            // 8 high gets -8 and moves up.
            offset.append_attribute("y") = tileset.imageHeight - room.tileHeight;
            pugi::xml_node grid = node.append_child("grid");
            grid.append_attribute("orientation") = "orthogonal";
            grid.append_attribute("width") = 1;
            grid.append_attribute("height") = 1;
            pugi::xml_node tile = node.append_child("tile");
            tile.append_attribute("id") = 0;
            if (tileset.exit) appendExit(tile);
            pugi::xml_node image = tile.append_child("image");
            image.append_attribute("width") = tileset.imageWidth;
            image.append_attribute("height") = tileset.imageHeight;
            image.append_attribute("source") = tileset.imagePath.c_str();
        } else {
            // The map uses just the first cell of such a sheet, so the property records that there
            // are several.
            if (tileset.tileCount > 1) {
                pugi::xml_node property = node.append_child("properties").append_child("property");
                property.append_attribute("name") = "variants";
                property.append_attribute("type") = "bool";
                property.append_attribute("value") = "true";
            }
            pugi::xml_node image = node.append_child("image");
            image.append_attribute("source") = tileset.imagePath.c_str();
            image.append_attribute("width") = tileset.imageWidth;
            image.append_attribute("height") = tileset.imageHeight;
            // Every cell of a door sheet is a door, so that any of them painted makes one.
            for (int id = 0; tileset.exit && id < tileset.tileCount; ++id) {
                pugi::xml_node tile = node.append_child("tile");
                tile.append_attribute("id") = id;
                appendExit(tile);
            }
        }
        std::ostringstream text;
        document.save(text, " ");
        return text.str();
    }

    // A file name of the sheet's name, in the characters every file system takes.
    static std::string fileStem(const ExportTileset& tileset) {
        std::string stem = fs::path(tileset.sheet).stem().string();
        for (char& character : stem) {
            // isalnum is undefined for negative values, which a plain char can hold for bytes
            // above 127.
            const unsigned char byte = static_cast<unsigned char>(character);
            if (!(std::isalnum(byte) || character == '-' || character == '_' || character == '.')) character = '_';
        }
        // Avoids an empty name and one with a leading dot, which Unix systems hide: ".a" becomes
        // "sheet.a".
        if (stem.empty() || stem[0] == '.') stem = "sheet" + stem;
        // Keeps the two uses of one sheet apart, as "door" and "door-whole".
        return tileset.whole ? stem + "-whole" : stem;
    }

    struct DoorUse {
        std::optional<int> exit;
        bool mixed = false;  // shown at a cell that is no door, or at doors of two sides
    };

    // `mixed` is never cleared: uses with exits 2, 2 and -1 leave the tileset mixed, whatever
    // follows.
    void noteUse(std::size_t tileset, int exit) {
        if (doorUses.size() <= tileset) doorUses.resize(tileset + 1);
        DoorUse& use = doorUses[tileset];
        if (exit < 0 || (use.exit && *use.exit != exit)) {
            use.mixed = true;
            return;
        }
        use.exit = exit;
    }

    // Matches only a tileset's first id, which is the one gidOf returns and the cells store.
    std::size_t tilesetAt(int firstGid) const {
        for (std::size_t index = 0; index < tilesets.size(); ++index) {
            if (tilesets[index].firstGid == firstGid) return index;
        }
        return 0;
    }

    static std::string tilesetName(const ExportTileset& tileset) {
        const std::string stem = fs::path(tileset.sheet).stem().string();
        return tileset.whole ? stem + " (whole)" : stem;
    }

    // The global id of a sheet's first cell, or of a sheet drawn whole, adding its tileset once.
    int gidOf(const std::string& sheet, bool whole) {
        // The key holds the flag as asked for, not as changed below, so a small sheet asked for
        // both ways makes two tilesets.
        const auto key = std::make_pair(sheet, whole);
        if (const auto found = byKey.find(key); found != byKey.end()) return tilesets[found->second].firstGid;
        ExportTileset tileset;
        tileset.sheet = sheet;
        tileset.whole = whole;
        std::string imageFile = sheet;
        std::optional<Pixels> image = loadPixels(sheet, nullptr, &pixelsLeft);
        if (!image) {
            warnings.add(SourcePos{roomPath, 0, 0},
                         "sheet \"" + sheet + "\" cannot be read: exported as the missing image, as the game shows it");
            // Only the image is swapped; the tileset keeps the sheet's name, and its size comes
            // from the missing image.
            imageFile = kMissingTexturePath;
            image = loadPixels(imageFile);
            if (!image)
                throw Refusal(SourcePos{roomPath, 0, 0}, "neither \"" + sheet + "\" nor the missing image can be read");
        }
        tileset.imagePath = mapRelative(imageFile, mapPath);
        tileset.imageWidth = image->width;
        tileset.imageHeight = image->height;
        // A sheet smaller than a cell is shown whole by the game, from the tile's corner.
        if (!whole && (image->width < room.tileWidth || image->height < room.tileHeight)) tileset.whole = true;
        if (!tileset.whole) {
            // Whole cells alone count: a sheet of 100 by 50 pixels with cells of 16 has 6 columns
            // and 3 rows, so 18 tiles, and the rest is ignored.
            tileset.columns = image->width / room.tileWidth;
            tileset.tileCount = tileset.columns * (image->height / room.tileHeight);
        }
        // Tile ids share their 32 bits with the flip flags: every id must stay below the lowest flag.
        if (static_cast<long long>(nextGid) + tileset.tileCount > static_cast<long long>(kRotateHexagonal)) {
            // The last id is nextGid + tileCount - 1, so a sum equal to the flag still fits. It is
            // formed in long long because an int could overflow.
            throw Refusal(SourcePos{roomPath, 0, 0}, "the room's sheets hold more than the " +
                                                         std::to_string(kRotateHexagonal - 1) +
                                                         " tiles a Tiled map can number");
        }
        tileset.firstGid = nextGid;
        // After a first sheet of 18 tiles, with ids 1 to 18, the next starts at 19.
        nextGid += tileset.tileCount;
        // The size before push_back is the index the new tileset is about to get, so this line
        // must come first.
        byKey[key] = tilesets.size();
        tilesets.push_back(tileset);
        return tileset.firstGid;
    }

    std::string roomPath;
    std::string mapPath;
    Warnings& warnings;
    RoomData room;
    std::vector<ExportTileset> tilesets;
    // Holds indexes rather than pointers, which would dangle when `tilesets` grows.
    std::map<std::pair<std::string, bool>, std::size_t> byKey;
    // Starts at 1 because a Tiled map reads id 0 as an empty cell.
    int nextGid = 1;
    int depth = 0;
    // The sheets are decoded within the game's budget for one dungeon.
    std::uint64_t pixelsLeft = kMaxDecodedSheetPixels;
    std::vector<std::vector<int>> cells;
    std::vector<int> exits;
    std::vector<DoorUse> doorUses;  // by tileset
    std::vector<std::map<std::string, int>> foldersByLayer;
    std::vector<std::string> names;  // of the layers
};

}  // namespace

// The steps depend on each other: the inputs and sheet lists need collect, and the map text needs
// the tileset names. A Refusal from any step leaves the disk untouched.
ExportedMap exportRoom(const std::string& roomPath, const std::string& mapPath, MapFormat format, Warnings& warnings) {
    MapWriter writer(roomPath, mapPath, warnings);
    writer.collect();
    ExportedMap exported;
    exported.path = mapPath;
    exported.inputs = writer.filesRead();
    exported.firstCellSheets = writer.firstCellSheets();
    writer.placeTilesetFiles(exported);
    exported.text = format == MapFormat::Tmx ? writer.tmx() : writer.tmj();
    return exported;
}

// Answers false for a file that cannot be read, has no marker or is cut off within its digits.
bool writtenByExport(const std::string& path) {
    std::string text;
    if (dataFile::readAll(path, text, reader::kMaxMapFileBytes, "a map")) return false;
    const std::size_t at = text.find(kMarkerPrefix);
    // When the prefix is not found this sum wraps round, which is defined for unsigned values; the
    // next line returns before it is used.
    const std::size_t digitsAt = at + std::string(kMarkerPrefix).size();
    if (at == std::string::npos || digitsAt + kMarkerDigits > text.size()) return false;
    const std::string digits = text.substr(digitsAt, kMarkerDigits);
    // Puts the text back into the form that was hashed; the stored digits were copied out just
    // before.
    text.replace(digitsAt, kMarkerDigits, std::string(kMarkerDigits, '0'));
    return digits == hexDigits(textHash(text), kMarkerDigits);
}

void writeExport(const ExportedMap& exported) {
    // The tilesets and the map are written all together or not at all.
    std::vector<fileWrite::Output> outputs;
    for (const ExportedFile& tileset : exported.tilesets)
        outputs.push_back(fileWrite::Output{tileset.path, tileset.text});
    // Tilesets found already in place are not written again; only the new ones go out with the
    // map.
    outputs.push_back(fileWrite::Output{exported.path, exported.text});
    writeFilesAtomically(outputs);
}

}  // namespace tiled
