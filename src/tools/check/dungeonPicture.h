// The whole dungeon of a seed as the game's overview shows it at zoom 1, drawn on the CPU with no
// window: every room furnished as the game furnishes it (its budgets and the cells its seed draws),
// placed at its cell times its own pixel size, over black.
#pragma once

#include <cstdint>
#include <string>

#include "check/roomPicture.h"
#include "core/pixels.h"
#include "core/random.h"

// The largest dungeon picture drawn: 8192 x 8192 pixels (256 MiB of RGBA). The shipped rooms make
// dungeons of up to 12 x 17 rooms fit.
inline constexpr std::uint64_t kMaxDungeonPicturePixels = 8192ull * 8192ull;
// Pixels blended for one dungeon picture in all its layers, as for a room's picture.
inline constexpr std::uint64_t kMaxDungeonBlendedPixels = 16 * kMaxDungeonPicturePixels;

struct DungeonPicture {
    Pixels image;         // world pixel (x, y) at (x, y); none when the dungeon cannot be drawn
    std::string failure;  // why not, for people
};

// The dungeon of `seed` from the configuration at configPath, read as the checker reads it (room
// lists for cairnholt, size bounds only for cairnholt_fixed).
DungeonPicture drawDungeonPicture(const std::string& configPath, DungeonSeed seed);
