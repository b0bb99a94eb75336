// The checker's pictures, written as PNG files with no window: a contact sheet of every room of a
// configuration by kind and door mask, and one room with its doors marked and, if asked, the rooms
// that can lie beside each door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/configCheck.h"
#include "core/random.h"

struct PictureOptions {
    unsigned seed = 0;        // the random engines are reseeded with it before each room is drawn
    bool neighbours = false;  // one room: draw beside each door a room that can lie there
};

// What writing a picture gave: why it was not written (empty when it was), and what it leaves out.
struct PictureResult {
    std::string problem;
    std::vector<std::string> notes;  // rooms not drawn and why, entries left out
};

// Budgets of the contact sheet: the rooms shown for one kind and door mask (the rest are counted in
// its label), and the pixels of the whole sheet.
inline constexpr std::size_t kMaxRoomsPerGroup = 32;
inline constexpr std::uint64_t kMaxContactSheetPixels = std::uint64_t{64} << 20;

// `cannot write "PATH": REASON`, the problem of a picture that is not written.
std::string cannotWrite(const std::string& path, const std::string& reason);

// Why no picture may be written at `path`, known before any is drawn: an empty name, a folder, a
// device, a name not ending in .png; "" where none.
std::string pictureTargetProblem(const std::string& path);

// Each configuration's rooms grouped by room kind and door mask, labelled with their file name and
// their share of the weight of that mask; masks that fall back to the error room show it, in red.
// Each room is drawn at full size once, and only its thumbnail is kept; a room past the picture
// budget shows crossed out.
PictureResult writeContactSheet(const std::vector<ConfigReport>& reports, const PictureOptions& options,
                                const std::string& outputPath);

// The room at zoom 1 with its door tiles outlined. With neighbours, beside each door side the room
// of the configurations that can lie there whose opening overlaps it least (the one most likely not
// to meet it), labelled with how many rooms can lie there.
PictureResult writeOneRoomPicture(const std::string& roomPath, const std::vector<ConfigReport>& reports,
                                  const PictureOptions& options, const std::string& outputPath);

// The whole dungeon of the seed from the configuration, as the game's overview shows it at zoom 1
// (see drawDungeonPicture).
PictureResult writeDungeonPicture(const std::string& configPath, DungeonSeed seed, const std::string& outputPath);
