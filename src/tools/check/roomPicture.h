// Pictures of rooms drawn on the CPU, with no window: each room furnished as the game furnishes it
// (see furnish.h: its budgets and cells) and its layers laid over each other as the game's drawing
// blends them into its 8-bit frame, so that a seed gives the game's own pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pixels.h"
#include "core/random.h"
#include "dungeon/furnish.h"
#include "tilemap/layerPictures.h"
#include "tilemap/tile.h"

// What a picture shows where nothing is drawn.
inline constexpr PixelColour kOpaqueBlack{0, 0, 0, 255};

struct DoorTile {
    int side = 0;  // 0 up, 1 right, 2 down, 3 left
    int column = 0;
    int row = 0;
};

// The most pixels one room's picture may have (4096 x 4096, 64 MiB at 4 bytes a pixel): a room past
// it is not drawn. The shipped rooms have 307,200.
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{4096} * 4096;

struct RoomPicture {
    bool hasSize = false;  // the header was read, so the room has a pixel size
    bool loaded = false;   // read to its end and built whole, as Map::loadMap says it loaded
    std::string refusal;   // why a room with a size is not drawn (past the picture budget), else empty
    int tileWidth = 0;
    int tileHeight = 0;
    Pixels image;  // width × tileWidth by height × tileHeight pixels, black where nothing is drawn; none if not drawn
    std::vector<DoorTile> doors;
};

// Pixels blended per picture, in all its layers: a room of many tiles each drawing a large sheet
// whole would otherwise take hours.
inline constexpr std::uint64_t kMaxBlendedPixels = 16 * kMaxPicturePixels;
// Draws the furnished room's layers, pictures of `pictures`, onto `canvas` with the room's corner at
// (x, y), as the game draws a room at full opacity: row by row, each row's tiles in order, each
// tile's layers bottom first, clipped to the canvas. `blended` counts the pixels laid so far; layers
// that would take it past `budget` are not drawn (it still counts them).
void drawFurnishedRoom(const FurnishedRoom& room, const LayerPictures& pictures, Pixels& canvas, int x, int y,
                       std::uint64_t& blended, std::uint64_t budget = kMaxBlendedPixels);

// Furnishes the room at `path` alone as the room at `origin`, as the game loads it, and draws it over
// black at zoom 1.
RoomPicture drawRoomPicture(const std::string& path, RoomOrigin origin);
// Why a room of this header is not drawn (past the picture budget); nothing where it is.
std::optional<std::string> pictureSizeRefusal(const FurnishedRoom& room);

// Lays `layer` over `canvas` at (x, y), clipped, as the game's alpha blending does in an 8-bit frame:
// each product rounded on its own, as the GPU's blend rounds, not as blendOver's straight-alpha
// compositing does, so that the picture holds the game's own pixels.
void blendOverAsTheGpu(Pixels& canvas, const Pixels& layer, int x, int y);
