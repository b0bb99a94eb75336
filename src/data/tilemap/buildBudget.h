// What the rooms of one dungeon may build in all: tiles and layers, counted as the tiles are built,
// so that a hostile room repeated over a large grid cannot exhaust memory or make drawing crawl.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "tilemap/tile.h"

// The layout's walk fills a few hundred rooms of a 64 x 64 grid at most; a million tiles are some
// 3,500 rooms of 20 x 15 tiles, the shipped size.
inline constexpr std::size_t kMaxDungeonTiles = 1u << 20;
inline constexpr std::size_t kMaxDungeonLayers = 2u << 20;
// Layers of one room (256 x 256 tiles of one layer): every layer of the current room is drawn in
// every frame.
inline constexpr std::size_t kMaxRoomLayers = 1u << 16;
// Distinct layer textures (sheet cells) of one dungeon: each costs the graphics driver a few
// kilobytes however small it is. The shipped dungeons use a few hundred at most.
inline constexpr std::size_t kMaxDungeonTextures = 1u << 14;

// Raised when a budget is used up: the room being loaded fails as a whole.
class BudgetExceeded : public std::length_error {
public:
    using std::length_error::length_error;
};

struct BuildLimits {
    std::size_t dungeonTiles = kMaxDungeonTiles;
    std::size_t dungeonLayers = kMaxDungeonLayers;
    std::size_t roomLayers = kMaxRoomLayers;
    std::size_t dungeonTextures = kMaxDungeonTextures;
};

class BuildBudget {
public:
    explicit BuildBudget(BuildLimits limits = {}) : limits(limits) { reset(); }

    // Counts a tile about to be built, with its layers; raises BudgetExceeded naming the budget
    // when it would pass one, and then counts nothing.
    void charge(const Tile& tile) { charge(tile.sprites.size()); }
    void charge(std::size_t layers) {
        if (tilesLeft == 0) refuse("the dungeon's", "tiles", limits.dungeonTiles);
        if (layers > layersLeft) refuse("the dungeon's", "layers", limits.dungeonLayers);
        if (layers > roomLayersLeft) refuse("a room's", "layers", limits.roomLayers);
        --tilesLeft;
        layersLeft -= layers;
        roomLayersLeft -= layers;
    }
    // Counts `tiles` tiles holding `layers` layers in all, as charging them one by one would, where
    // every budget holds them; counts nothing and gives false otherwise.
    bool chargeAll(std::size_t tiles, std::size_t layers) {
        if (tiles > tilesLeft || layers > layersLeft || layers > roomLayersLeft) return false;
        tilesLeft -= tiles;
        layersLeft -= layers;
        roomLayersLeft -= layers;
        return true;
    }
    // Whether rooms of `tiles` tiles and `layers` layers in all, none of more than `roomLayers`
    // layers, would each be held whole by chargeAll one after the other, with `textures` more layer
    // textures made on the way.
    bool holds(std::size_t tiles, std::size_t layers, std::size_t roomLayers, std::size_t textures) const {
        return tiles <= tilesLeft && layers <= layersLeft && roomLayers <= limits.roomLayers &&
               textures <= texturesLeft;
    }
    // Gives back tiles and layers counted by chargeAll that were not built after all.
    void refund(std::size_t tiles, std::size_t layers) {
        tilesLeft += tiles;
        layersLeft += layers;
        roomLayersLeft += layers;
    }
    // Starts counting the layers of another room.
    void startRoom() { roomLayersLeft = limits.roomLayers; }
    // Counts a layer texture about to be made; raises BudgetExceeded when none is left.
    void chargeTexture() {
        if (texturesLeft == 0) refuse("the dungeon's", "layer textures", limits.dungeonTextures);
        --texturesLeft;
    }
    // A fresh budget for the next dungeon, with the same limits.
    void reset() {
        tilesLeft = limits.dungeonTiles;
        layersLeft = limits.dungeonLayers;
        texturesLeft = limits.dungeonTextures;
        roomLayersLeft = limits.roomLayers;
    }

private:
    [[noreturn]] static void refuse(const char* whose, const char* what, std::size_t budget) {
        throw BudgetExceeded(std::string(whose) + " budget of " + std::to_string(budget) + " " + what + " is used up");
    }

    BuildLimits limits;
    std::size_t tilesLeft = 0;
    std::size_t layersLeft = 0;
    std::size_t texturesLeft = 0;
    std::size_t roomLayersLeft = 0;
};
