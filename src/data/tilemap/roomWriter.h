// Writing room files: the one layout that both the Tiled importer and the art generator write, and
// the one rule for the default tiles that a row may leave out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One tile to write: its layers bottom first, its door side (-1 none) and its whole-sheet layer
// (-1 none).
struct WrittenTile {
    std::vector<std::string> sprites;
    int exit = -1;
    int rawLayer = -1;
    bool hasProperties() const { return exit >= 0 || rawLayer >= 0; }
};

struct RoomDraft {
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;
    std::vector<std::vector<WrittenTile>> rows;  // each row the tiles of its columns, left to right
};

// Which tiles a row writes. LeaveOutPlain leaves out a default tile (one layer, defaultTexture, no
// properties) wherever the loader builds the same tile in its place: everywhere but in front of an
// entry with properties, which the loader gives to the tiles of the gap before it. WriteAll writes
// every tile, which also keeps the order in which the loader builds them (and so its random cell
// choices) the order of the columns.
enum class GapTiles { WriteAll, LeaveOutPlain };

// The room as a document, keys in the order "size", "sizeTile", "defaultTexture", "rows"; entries
// "tile", "sprites", "properties".
nlohmann::ordered_json roomDocument(const RoomDraft& room, GapTiles gaps);
// The document's text as room files are laid out: one tile entry a line.
std::string roomText(const nlohmann::ordered_json& room);

// A room of many tiles and few sheets, its sprites named by index into one list of sheet paths, so
// that a large room is written without a string or a document for each tile.
struct IndexedRoomDraft {
    struct Tile {
        std::uint32_t firstSprite = 0;  // into sprites
        std::uint32_t spriteCount = 0;
        int exit = -1;
        int rawLayer = -1;
        bool hasProperties() const { return exit >= 0 || rawLayer >= 0; }
    };
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::vector<std::string> sheets;                                  // distinct paths
    std::uint32_t defaultTexture = 0;                                 // into sheets
    std::vector<Tile> tiles;                                          // width x height, row by row
    std::vector<std::uint32_t> sprites;                               // into sheets
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();  // keys written after "rows"
};

// The text roomText(roomDocument(...)) gives for the same room; raises what the document's dump
// raises for a sheet path that is not valid UTF-8.
std::string roomText(const IndexedRoomDraft& room, GapTiles gaps);
