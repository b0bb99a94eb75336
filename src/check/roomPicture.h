// Pictures of rooms drawn on the CPU, with no window: each room composed by the loader's rules and
// cell choices (mapFile, SheetStore, chooseLayerCell) and its layers laid over each other as the
// game's drawing blends them into its 8-bit frame, so that a seed gives the game's own pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <raylib.h>

#include "tilemap/sheetStore.h"

// An image that frees its pixels.
class OwnedImage {
public:
    OwnedImage() = default;
    explicit OwnedImage(Image image) : image(image) {}
    ~OwnedImage() { UnloadImage(image); }
    OwnedImage(OwnedImage&& other) noexcept : image(other.image) { other.image = Image{}; }
    OwnedImage& operator=(OwnedImage&& other) noexcept {
        if (this != &other) {
            UnloadImage(image);
            image = other.image;
            other.image = Image{};
        }
        return *this;
    }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;

    Image image{};  // R8G8B8A8 once made by this module
};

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
    bool loaded = false;   // every row was read, as Map::loadMap would
    std::string refusal;   // why a room with a size is not drawn (past the picture budget), else empty
    int tileWidth = 0;
    int tileHeight = 0;
    OwnedImage image;  // width × tileWidth by height × tileHeight pixels, black where nothing is drawn
    std::vector<DoorTile> doors;
};

// Composes the room at `path` as Map::loadMap composes it, drawing its random cells from the shared
// engines (reseed them first for a given picture), and draws it over black at zoom 1.
RoomPicture drawRoomPicture(const std::string& path, SheetStore& sheets);

// Lays `layer` over `canvas` at (x, y), clipped, as the game's alpha blending does in an 8-bit frame.
void blendOver(Image& canvas, const Image& layer, int x, int y);
