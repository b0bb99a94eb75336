// One cell of a room map: its place, and the stack of texture layers drawn there (bottom first).
#pragma once

#include <string>
#include <vector>

#include <raylib.h>

struct Tile {
    int index = 0;   // row * map width + column
    int column = 0;  // from 0 at the left
    int row = 0;     // from 0 at the top
    // Copies of handles owned by the map manager's texture cache, one per composed layer.
    std::vector<Texture> textures;
    std::vector<std::string> sprites;  // sheet path of each layer
    int exit = -1;                     // door direction 0 up, 1 right, 2 down, 3 left; -1 for none
    std::vector<bool> rawFlags;        // per layer: true where the sheet is used whole
};
