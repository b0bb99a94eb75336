#include "tiled/exporter.h"

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "core/dataPaths.h"
#include "core/jsonRead.h"
#include "tiled/pixels.h"
#include "tiled/tiledMap.h"
#include "tilemap/mapFile.h"
#include "tilemap/roomFaultWords.h"
#include "tilemap/sheetStore.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace tiled {
namespace {

struct RoomData {
    int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    std::vector<std::vector<Tile>> rows;
};

RoomData readRoom(const std::string& roomPath) {
    RoomData room;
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
    bool whole = false;
    std::string imagePath;  // relative to the map's folder
    int imageWidth = 0, imageHeight = 0;
    int columns = 1, tileCount = 1;
    int firstGid = 1;
};

std::string mapRelative(const std::string& path, const std::string& mapPath) {
    const fs::path absolute = fs::absolute(path).lexically_normal();
    const fs::path folder = fs::absolute(mapPath).lexically_normal().parent_path();
    const fs::path relative = absolute.lexically_relative(folder);
    return relative.empty() ? absolute.string() : relative.string();
}

class MapWriter {
public:
    MapWriter(const std::string& roomPath, const std::string& mapPath, Warnings& warnings)
        : roomPath(roomPath), mapPath(mapPath), warnings(warnings), room(readRoom(roomPath)) {}

    void collect() {
        depth = 0;
        cells.assign(static_cast<std::size_t>(room.width) * static_cast<std::size_t>(room.height), {});
        exits.assign(cells.size(), -1);
        bool warnedOutside = false;
        bool warnedTwice = false;
        for (const std::vector<Tile>& row : room.rows) {
            for (const Tile& tile : row) {
                if (tile.column >= room.width || tile.row >= room.height) {
                    if (!tile.sprites.empty() && !warnedOutside) {
                        warnings.add(SourcePos{roomPath, 0, 0},
                                     "tiles beyond the room's \"size\" are drawn by the game but not exported");
                        warnedOutside = true;
                    }
                    continue;
                }
                const std::size_t at = static_cast<std::size_t>(tile.row * room.width + tile.column);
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
                    cells[at].push_back(gidOf(tile.sprites[layer], tile.rawFlags[layer]));
                }
                exits[at] = tile.exit;
                depth = std::max(depth, static_cast<int>(tile.sprites.size()));
            }
        }
    }

    std::string tmx() const {
        pugi::xml_document document;
        pugi::xml_node declaration = document.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        pugi::xml_node map = document.append_child("map");
        map.append_attribute("version") = "1.8";
        map.append_attribute("tiledversion") = "1.8.2";
        map.append_attribute("orientation") = "orthogonal";
        map.append_attribute("renderorder") = "right-down";
        map.append_attribute("width") = room.width;
        map.append_attribute("height") = room.height;
        map.append_attribute("tilewidth") = room.tileWidth;
        map.append_attribute("tileheight") = room.tileHeight;
        map.append_attribute("infinite") = 0;
        map.append_attribute("nextlayerid") = depth + 2;
        map.append_attribute("nextobjectid") = doorCount() + 1;
        for (const ExportTileset& tileset : tilesets) {
            pugi::xml_node node = map.append_child("tileset");
            node.append_attribute("firstgid") = tileset.firstGid;
            node.append_attribute("name") = tilesetName(tileset).c_str();
            node.append_attribute("tilewidth") = tileset.whole ? tileset.imageWidth : room.tileWidth;
            node.append_attribute("tileheight") = tileset.whole ? tileset.imageHeight : room.tileHeight;
            node.append_attribute("tilecount") = tileset.tileCount;
            node.append_attribute("columns") = tileset.whole ? 0 : tileset.columns;
            if (tileset.whole) {
                pugi::xml_node offset = node.append_child("tileoffset");
                offset.append_attribute("x") = 0;
                offset.append_attribute("y") = tileset.imageHeight - room.tileHeight;
                node.append_child("grid").append_attribute("orientation") = "orthogonal";
                node.child("grid").append_attribute("width") = 1;
                node.child("grid").append_attribute("height") = 1;
                pugi::xml_node tile = node.append_child("tile");
                tile.append_attribute("id") = 0;
                pugi::xml_node image = tile.append_child("image");
                image.append_attribute("width") = tileset.imageWidth;
                image.append_attribute("height") = tileset.imageHeight;
                image.append_attribute("source") = tileset.imagePath.c_str();
                continue;
            }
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
        }
        for (int layer = 0; layer < depth; ++layer) {
            pugi::xml_node node = map.append_child("layer");
            node.append_attribute("id") = layer + 1;
            node.append_attribute("name") = ("Layer " + std::to_string(layer + 1)).c_str();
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
        return text.str();
    }

    std::string tmj() const {
        ordered_json map;
        map["compressionlevel"] = -1;
        map["height"] = room.height;
        map["infinite"] = false;
        ordered_json layers = ordered_json::array();
        for (int layer = 0; layer < depth; ++layer) {
            ordered_json data = ordered_json::array();
            for (std::size_t at = 0; at < cells.size(); ++at) {
                data.push_back(static_cast<std::size_t>(layer) < cells[at].size()
                                   ? cells[at][static_cast<std::size_t>(layer)]
                                   : 0);
            }
            layers.push_back({{"data", data},
                              {"height", room.height},
                              {"id", layer + 1},
                              {"name", "Layer " + std::to_string(layer + 1)},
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
        map["nextobjectid"] = objectId;
        map["orientation"] = "orthogonal";
        map["renderorder"] = "right-down";
        map["tiledversion"] = "1.8.2";
        map["tileheight"] = room.tileHeight;
        ordered_json sets = ordered_json::array();
        for (const ExportTileset& tileset : tilesets) {
            ordered_json node;
            node["columns"] = tileset.whole ? 0 : tileset.columns;
            node["firstgid"] = tileset.firstGid;
            if (tileset.whole) {
                node["grid"] = {{"height", 1}, {"orientation", "orthogonal"}, {"width", 1}};
            } else {
                node["image"] = tileset.imagePath;
                node["imageheight"] = tileset.imageHeight;
                node["imagewidth"] = tileset.imageWidth;
            }
            node["margin"] = 0;
            node["name"] = tilesetName(tileset);
            if (!tileset.whole && tileset.tileCount > 1) {
                node["properties"] = ordered_json::array({{{"name", "variants"}, {"type", "bool"}, {"value", true}}});
            }
            node["spacing"] = 0;
            node["tilecount"] = tileset.tileCount;
            node["tileheight"] = tileset.whole ? tileset.imageHeight : room.tileHeight;
            if (tileset.whole) {
                node["tileoffset"] = {{"x", 0}, {"y", tileset.imageHeight - room.tileHeight}};
                node["tiles"] = ordered_json::array({{{"id", 0},
                                                      {"image", tileset.imagePath},
                                                      {"imageheight", tileset.imageHeight},
                                                      {"imagewidth", tileset.imageWidth}}});
            }
            node["tilewidth"] = tileset.whole ? tileset.imageWidth : room.tileWidth;
            sets.push_back(node);
        }
        map["tilesets"] = sets;
        map["tilewidth"] = room.tileWidth;
        map["type"] = "map";
        map["version"] = "1.8";
        map["width"] = room.width;
        return map.dump(1) + "\n";
    }

private:
    int doorCount() const {
        int count = 0;
        for (int exit : exits) count += exit >= 0 ? 1 : 0;
        return count;
    }

    template <typename Visit>
    void forEachDoor(Visit visit) const {
        for (int row = 0; row < room.height; ++row) {
            for (int column = 0; column < room.width; ++column) {
                const int exit = exits[static_cast<std::size_t>(row * room.width + column)];
                if (exit >= 0) visit(column, row, exit);
            }
        }
    }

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

    static std::string tilesetName(const ExportTileset& tileset) {
        const std::string stem = fs::path(tileset.sheet).stem().string();
        return tileset.whole ? stem + " (whole)" : stem;
    }

    // The global id of a sheet's first cell, or of a sheet drawn whole, adding its tileset once.
    int gidOf(const std::string& sheet, bool whole) {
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
            tileset.columns = image->width / room.tileWidth;
            tileset.tileCount = tileset.columns * (image->height / room.tileHeight);
        }
        // Tile ids share their 32 bits with the flip flags: every id must stay below the lowest flag.
        if (static_cast<long long>(nextGid) + tileset.tileCount > static_cast<long long>(kRotateHexagonal)) {
            throw Refusal(SourcePos{roomPath, 0, 0}, "the room's sheets hold more than the " +
                                                         std::to_string(kRotateHexagonal - 1) +
                                                         " tiles a Tiled map can number");
        }
        tileset.firstGid = nextGid;
        nextGid += tileset.tileCount;
        byKey[key] = tilesets.size();
        tilesets.push_back(tileset);
        return tileset.firstGid;
    }

    std::string roomPath;
    std::string mapPath;
    Warnings& warnings;
    RoomData room;
    std::vector<ExportTileset> tilesets;
    std::map<std::pair<std::string, bool>, std::size_t> byKey;
    int nextGid = 1;
    int depth = 0;
    // The sheets are decoded within the game's budget for one dungeon.
    std::uint64_t pixelsLeft = kMaxDecodedSheetPixels;
    std::vector<std::vector<int>> cells;
    std::vector<int> exits;
};

}  // namespace

std::string exportRoom(const std::string& roomPath, const std::string& mapPath, MapFormat format, Warnings& warnings) {
    MapWriter writer(roomPath, mapPath, warnings);
    writer.collect();
    return format == MapFormat::Tmx ? writer.tmx() : writer.tmj();
}

}  // namespace tiled
