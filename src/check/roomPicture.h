// Pictures of rooms drawn on the CPU, with no window: each room composed by the loader's rules and
// cell choices (mapFile, SheetStore, chooseLayerCell) and its layers laid over each other as the
// game's drawing blends them into its 8-bit frame, so that a seed gives the game's own pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <raylib.h>

#include "core/random.h"
#include "tilemap/sheetStore.h"
#include "tilemap/tile.h"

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

// A room composed as Map::loadMap composes it: its header, its rows of tiles, and each layer as the
// cell of a decoded sheet (held by the sheet store) that it shows. Each tile's images hold, as
// their ids, the places of its layers in `layers`.
struct ComposedRoom {
    struct Layer {
        const Image* sheet = nullptr;
        bool raw = false;
        LayerCell cell;
    };
    bool hasSize = false;  // the header was read, so the room has a pixel size
    bool loaded = false;   // every row was read, as Map::loadMap would
    std::string refusal;   // why a room with a size is not composed (past the picture budget), else empty
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::vector<Layer> layers;
    std::vector<std::vector<Tile>> rows;
};

// Composes the room at `path`, drawing its random cells for the room at `origin` as the game loads
// its tiles; the sheets stay in `sheets`. A room past kMaxPicturePixels gets a refusal and no rows.
ComposedRoom composeRoom(const std::string& path, SheetStore& sheets, RoomOrigin origin);
// Pixels blended per picture, in all its layers: a room of many tiles each drawing a large sheet
// whole would otherwise take hours.
inline constexpr std::uint64_t kMaxBlendedPixels = 16 * kMaxPicturePixels;
// Draws the composed room's layers onto `canvas` with the room's corner at (x, y), as the game
// draws a room at full opacity: row by row, each row's tiles in order, each tile's layers bottom
// first, clipped to the canvas. `blended` counts the pixels laid so far; layers that would take it
// past `budget` are not drawn (it still counts them).
void drawComposedRoom(const ComposedRoom& room, Image& canvas, int x, int y, std::uint64_t& blended,
                      std::uint64_t budget = kMaxBlendedPixels);

// Composes the room at `path` as Map::loadMap composes it, drawing its random cells for `origin`,
// and draws it over black at zoom 1.
RoomPicture drawRoomPicture(const std::string& path, SheetStore& sheets, RoomOrigin origin);

// Lays `layer` over `canvas` at (x, y), clipped, as the game's alpha blending does in an 8-bit frame.
void blendOver(Image& canvas, const Image& layer, int x, int y);
