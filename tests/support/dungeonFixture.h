// A small dungeon data set written into a temporary folder: one single-cell sheet per room kind,
// a room file for every kind and door mask, and a configuration listing them all.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "dungeon/matrixCase.h"
#include "dungeon/roomTables.h"
#include "support/testSupport.h"

struct DungeonFixture {
    static constexpr int kTileSize = 16;

    // Room files of `tiles` x `tiles` tiles; grid sides drawn from minSize to maxSize.
    DungeonFixture(const TempDir& dir, int minSize, int maxSize, int tiles = 2) : folder(dir) {
        config = {{"minSize", minSize}, {"maxSize", maxSize}};
        for (int kind = 0; kind < kRoomKindCount; ++kind) {
            const std::string sheet = dir.sheet(std::string(kRoomKindNames[kind]) + ".png", kTileSize, kTileSize);
            const char* list = kRoomListKeys[kind];
            config[list] = nlohmann::json::array();
            for (int mask = 1; mask < kMaskCount; ++mask) {
                writeRoom(kind, mask, roomFile(tiles, sheet));
                nlohmann::json exits = nlohmann::json::array();
                for (const Side side : kSides) exits.push_back(hasDoor(mask, side) ? 1 : 0);
                config[list].push_back({{"path", roomPath(kind, mask)}, {"exits", exits}, {"rarety", 1}});
            }
        }
        writeConfig();
    }

    std::string roomPath(int kind, int mask) const {
        return folder.path(std::string("rooms/") + kRoomKindNames[kind] + "_" + std::to_string(mask) + ".json");
    }

    // Writes the room file of this kind and door mask, replacing the one there.
    void writeRoom(int kind, int mask, const std::string& content) const {
        folder.write(roomPath(kind, mask).substr(folder.root.string().size() + 1), content);
    }
    // Writes the same content into the room file of every kind and door mask.
    void writeEveryRoom(const std::string& content) const {
        for (int kind = 0; kind < kRoomKindCount; ++kind) {
            for (int mask = 1; mask < kMaskCount; ++mask) writeRoom(kind, mask, content);
        }
    }

    static std::string roomFile(int tiles, const std::string& sheet) {
        const nlohmann::json room = {{"size", {tiles, tiles}},
                                     {"sizeTile", {kTileSize, kTileSize}},
                                     {"defaultTexture", sheet},
                                     {"rows", nlohmann::json::array()}};
        nlohmann::json withRows = room;
        for (int row = 0; row < tiles; ++row) withRows["rows"].push_back(nlohmann::json::array());
        return withRows.dump();
    }

    void writeConfig() const { configPath = folder.write("config.json", config.dump(2)); }

    const TempDir& folder;
    nlohmann::json config;
    mutable std::string configPath;
};
