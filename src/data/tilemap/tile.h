// One cell of a room map: its place, and the stack of layers drawn there (bottom first), each a
// rectangle of a decoded sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What one layer shows: a rectangle of one of the dungeon's decoded sheets, as an entry of its
// LayerPictures. Two layers with the same id show the same pixels.
struct LayerImage {
    std::uint32_t id = 0;     // the entry in the dungeon's LayerPictures, from 1; 0 for none
    std::uint32_t sheet = 0;  // the entry's sheet in those pictures
    int x = 0;                // the rectangle, in the sheet's pixels
    int y = 0;
    int width = 0;  // 0 where the layer shows nothing (a missing image that cannot be read)
    int height = 0;
};

struct Tile {
    int index = 0;   // row * map width + column
    int column = 0;  // from 0 at the left
    int row = 0;     // from 0 at the top
    // What each composed layer shows.
    std::vector<LayerImage> images;
    std::vector<std::string> sprites;  // sheet path of each layer
    int exit = -1;                     // door direction 0 up, 1 right, 2 down, 3 left; -1 for none
    std::vector<bool> rawFlags;        // per layer: true where the sheet is used whole
};
