// Rooms compared as the game reads them: every tile within the declared size by its place, with
// its layers, whole-layer flags and door, however the file lays them out.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/jsonRead.h"
#include "tilemap/mapFile.h"
#include "tilemap/tile.h"

// Every tile of a room within its declared size, by its place: layers, whole-layer flags, door.
struct RoomTiles {
    int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    std::map<std::pair<int, int>, Tile> tiles;
};

inline RoomTiles readRoomTiles(const std::string& path) {
    RoomTiles room;
    const nlohmann::json document = jsonRead::readFile(path);
    const mapFile::RoomTiles read = mapFile::readRoomTiles(document);
    room.width = read.width;
    room.height = read.height;
    room.tileWidth = read.tileWidth;
    room.tileHeight = read.tileHeight;
    for (const std::vector<Tile>& row : read.rows) {
        for (const Tile& tile : row) {
            if (tile.column < room.width && tile.row < room.height)
                room.tiles.emplace(std::make_pair(tile.row, tile.column), tile);
        }
    }
    return room;
}

inline void expectSameRoom(const std::string& name, const RoomTiles& original, const RoomTiles& back) {
    ASSERT_EQ(back.width, original.width) << name;
    ASSERT_EQ(back.height, original.height) << name;
    ASSERT_EQ(back.tileWidth, original.tileWidth) << name;
    ASSERT_EQ(back.tileHeight, original.tileHeight) << name;
    for (const auto& [place, tile] : original.tiles) {
        const auto found = back.tiles.find(place);
        ASSERT_NE(found, back.tiles.end()) << name << ": no tile at row " << place.first << ", column " << place.second;
        EXPECT_EQ(found->second.sprites, tile.sprites)
            << name << " at row " << place.first << ", column " << place.second;
        EXPECT_EQ(found->second.rawFlags, tile.rawFlags)
            << name << " at row " << place.first << ", column " << place.second;
        EXPECT_EQ(found->second.exit, tile.exit) << name << " at row " << place.first << ", column " << place.second;
    }
}
