// Adding an imported room to a dungeon configuration, or updating its entry, while keeping the
// rest of the file as it was: its other keys, their order and the other entries.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/fileWrite.h"
#include "dungeon/doorSpans.h"
#include "dungeon/doors.h"
#include "dungeon/matrixCase.h"

namespace tiled {

using ::RoomKind;

// "start", "middle" or "end"; nullopt for anything else.
std::optional<RoomKind> roomKindNamed(const std::string& name);
// "startRooms", "middleRooms" or "endRooms".
const char* roomListKey(RoomKind kind);

struct ConfigChange {
    bool added = false;  // false: an entry with this path was updated
    // The first entry of another kind's list with the same path, as "middleRooms[2]"; empty when
    // there is none. It is left as it is: a room may serve as two kinds.
    std::string alsoListedAs;
};

// In the kind's list: the first entry with the same path (compared as normalised paths) gets these
// exits, and the weight when one is given; later entries with that path are removed. Without such
// an entry one is appended with the weight (1 when none is given). Raises std::runtime_error when
// the document or its list is not what a configuration holds.
ConfigChange addRoom(nlohmann::ordered_json& config, RoomKind kind, const std::string& roomPath,
                     const std::array<int, kSideCount>& exits, std::optional<double> weight);

// The pixel size (width x tile width, height x tile height) of the first room file the
// configuration lists that can be read; nullopt when there is none. Every room of a dungeon must
// have the same pixel size, or rooms overlap or leave gaps.
std::optional<std::pair<int, int>> listedRoomPixelSize(const std::string& configPath);

// A door of a room about to be listed that misses the opposite door of every room in `rooms`, each
// listed with a door there and able to lie beside it on that side (the checker's rule).
struct DoorMiss {
    Side side = Side::Up;
    DoorSpan span;
    std::vector<std::string> rooms;  // as the configuration names them, in its order
};

// The doors of a room of `kind` (doors measured from its tiles) that miss the doors of the rooms
// `configPath` lists, the room's own entries (`roomPath`) left out. Rooms that cannot be read are
// the checker's business and left out too, as is a configuration that cannot be read.
std::vector<DoorMiss> missedDoors(const std::string& configPath, const std::string& roomPath, RoomKind kind,
                                  const RoomDoors& room);

// How deep a configuration's values may nest: the game reads nothing deeper than an entry's
// "exits" (4), and keys of its own may hold more, but no file needs this many.
inline constexpr std::size_t kMaxConfigurationNesting = 16;

// A configuration is written back indented by this many spaces a level.
inline constexpr int kIndent = 2;
// The length of value.dump(kIndent), counted without building it, so that a file that would grow
// past the game's budget once indented is refused before it takes the memory.
std::size_t indentedSize(const nlohmann::ordered_json& value);

// A configuration file held for one read-modify-write: an advisory lock (flock) on the file keeps
// other imports that edit it waiting from the read until the new file has replaced it, so that no
// entry is lost. A configuration that is a symbolic link is edited, and replaced, where it leads.
class ConfigEdit {
public:
    // Locks and reads the file; raises tiled::Refusal naming it (where it can, at the place at
    // fault) when it cannot be read, is not JSON, is not a JSON object, nests values past
    // kMaxConfigurationNesting or holds text after its value.
    explicit ConfigEdit(const std::string& configPath);
    ~ConfigEdit();
    ConfigEdit(const ConfigEdit&) = delete;
    ConfigEdit& operator=(const ConfigEdit&) = delete;

    // addRoom on the document held, or Refusal naming the file.
    ConfigChange addRoom(RoomKind kind, const std::string& roomPath, const std::array<int, kSideCount>& exits,
                         std::optional<double> weight);
    // Writes the document back through a temporary file and a rename; the lock holds until the end.
    void write();
    // The document as the file to write in its place (links followed), for a write of several
    // files; raises Refusal naming the file where it cannot be written as JSON.
    fileWrite::Output output() const;

private:
    std::string path;    // as given, for messages
    std::string target;  // the file itself, links followed
    int descriptor = -1;
    nlohmann::ordered_json config;
};

// Reads the file, applies addRoom and writes it back, as a ConfigEdit does. Raises tiled::Refusal
// naming the file.
ConfigChange addRoomToFile(const std::string& configPath, RoomKind kind, const std::string& roomPath,
                           const std::array<int, kSideCount>& exits, std::optional<double> weight);

}  // namespace tiled
