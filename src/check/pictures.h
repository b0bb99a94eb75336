// The checker's pictures, written as PNG files with no window: a contact sheet of every room of a
// configuration by kind and door mask, and one room with its doors marked and, if asked, the rooms
// that can lie beside each door.
#pragma once

#include <string>
#include <vector>

#include "check/configCheck.h"
#include "core/random.h"

struct PictureOptions {
    unsigned seed = 0;        // the random engines are reseeded with it before each room is drawn
    bool neighbours = false;  // one room: draw beside each door a room that can lie there
};

// Each configuration's rooms grouped by room kind and door mask, labelled with their file name and
// their share of the weight of that mask; masks that fall back to the error room show it, in red.
// Returns the reason when the picture cannot be written, else an empty text.
std::string writeContactSheet(const std::vector<ConfigReport>& reports, const PictureOptions& options,
                              const std::string& outputPath);

// The room at zoom 1 with its door tiles outlined. With neighbours, beside each door side the room
// of the configurations that can lie there whose opening overlaps it least (the one most likely not
// to meet it), labelled with how many rooms can lie there.
std::string writeOneRoomPicture(const std::string& roomPath, const std::vector<ConfigReport>& reports,
                                const PictureOptions& options, const std::string& outputPath);

// The whole dungeon of the seed from the configuration, as the game's overview shows it at zoom 1
// (see drawDungeonPicture).
std::string writeDungeonPicture(const std::string& configPath, DungeonSeed seed, const std::string& outputPath);
