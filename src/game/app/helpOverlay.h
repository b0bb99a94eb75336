// The help overlay (F1): the controls and the current dungeon's seed, drawn over the world in
// window pixels.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/random.h"

// The rows of the overlay's table: an input and what it does, as the README's controls table says.
// In a browser Escape quits nothing (a page cannot close itself): its row is left out.
const std::vector<std::pair<std::string, std::string>>& helpRows(bool inBrowser = false);

// The overlay's seed line: the seed and how to replay it, the command of `program` on the desktop,
// or, in a browser (a non-empty pageAddress), the page's address, which names the seed.
std::string helpSeedLine(DungeonSeed seed, const std::string& program, const std::string& pageAddress = "");

// Draws the overlay centred in a window of width × height pixels, its text scaled to stay readable
// and inside the window. `program` is the command that replays the seed.
void drawHelpOverlay(DungeonSeed seed, const std::string& program, int width, int height);
