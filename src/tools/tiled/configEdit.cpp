/*
 * Adds rooms to a dungeon configuration's JSON lists and compares a room's doors with those of the
 * rooms already listed. A ConfigEdit locks and checks the file in its constructor, changes the
 * parsed value in memory through addRoom, and puts it on disk only in write, which takes its text
 * from output. The lock lasts until the ConfigEdit is destroyed, so reading, changing and writing
 * are one step to other imports that take the same lock. The functions that only look,
 * listedRoomPixelSize and missedDoors, take no lock and pass over rooms they cannot read.
 */
#include "tiled/configEdit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/dataFile.h"
#include "core/jsonRead.h"
#include "core/sourceDocument.h"
#include "core/wording.h"
#include "dungeon/layout.h"
#include "dungeon/roomTables.h"
#include "tiled/diagnostics.h"
#include "tiled/fileWrite.h"
#include "tilemap/mapFile.h"

using nlohmann::ordered_json;

namespace tiled {
namespace {

// Compares paths by their text alone: "rooms/./a.json" and "rooms/x/../a.json" both become
// "rooms/a.json". The disk is not consulted, so a link and its target, or a relative and an
// absolute path, stay different.
std::string normalised(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// A whole weight is written as an integer, as the shipped configurations write it.
ordered_json weightValue(double weight) {
    // 2.0 is stored as 2 and 2.5 stays as it is. The bound keeps the cast within long long, as
    // converting a larger double would be undefined.
    if (weight == std::floor(weight) && weight < 1e15) return static_cast<long long>(weight);
    return weight;
}

}  // namespace

// The match is exact, case included; any other name gives nullopt.
std::optional<RoomKind> roomKindNamed(const std::string& name) {
    for (const RoomKind kind : kRoomKinds) {
        if (name == kindName(kind)) return kind;
    }
    return std::nullopt;
}

const char* roomListKey(RoomKind kind) { return kRoomListKeys[kindIndex(kind)]; }

// Updates the first entry that names the room, in place, and drops later duplicates from the same
// list; with no such entry it appends one and sets `added`. An updated entry keeps its position
// and its other members. Refusals are thrown before the configuration is changed.
ConfigChange addRoom(ordered_json& config, RoomKind kind, const std::string& roomPath,
                     const std::array<int, kSideCount>& exits, std::optional<double> weight) {
    if (!config.is_object()) throw std::runtime_error("the configuration is not a JSON object");
    // NaN compares false with 0, so the sign test alone would let it through, and JSON has no way
    // to write it.
    if (weight && (!std::isfinite(*weight) || *weight < 0.0)) {
        throw std::runtime_error("the weight must be a finite number of 0 or more");
    }
    const char* key = roomListKey(kind);
    // A missing list is created before the reference below is taken: ordered_json keeps members in
    // a vector, so inserting a key later could leave that reference dangling.
    if (!config.contains(key)) config[key] = ordered_json::array();
    ordered_json& list = config[key];
    if (!list.is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
    const std::string wanted = normalised(roomPath);
    ConfigChange change;
    bool found = false;
    // The index moves on only past an entry that stays, since erasing shifts the next one into its
    // place. Adding a to [a, b, a] updates entry 0, passes b and erases entry 2, leaving [a, b].
    for (std::size_t index = 0; index < list.size();) {
        ordered_json& entry = list[index];
        const bool same = entry.is_object() && entry.contains("path") && entry["path"].is_string() &&
                          normalised(entry["path"].get<std::string>()) == wanted;
        if (!same) {
            ++index;
            continue;
        }
        if (found) {
            list.erase(index);
            continue;
        }
        found = true;
        entry["path"] = roomPath;
        entry["exits"] = exits;
        if (weight) entry["rarety"] = weightValue(*weight);
        // With no weight asked for, an entry keeps the one it has; 1 is filled in only where there
        // is none.
        if (!entry.contains("rarety")) entry["rarety"] = 1;
        ++index;
    }
    if (!found) {
        ordered_json entry;
        entry["path"] = roomPath;
        entry["exits"] = exits;
        entry["rarety"] = weight ? weightValue(*weight) : ordered_json(1);
        list.push_back(entry);
        change.added = true;
    }
    // The other lists are only read. The first match is reported in a form such as "endRooms[2]",
    // and the entry there is left for the caller to judge.
    for (const char* other : {"startRooms", "middleRooms", "endRooms"}) {
        if (other == std::string(key) || !config.contains(other) || !config[other].is_array()) continue;
        const ordered_json& entries = config[other];
        for (std::size_t index = 0; index < entries.size() && change.alsoListedAs.empty(); ++index) {
            const ordered_json& entry = entries[index];
            if (entry.is_object() && entry.contains("path") && entry["path"].is_string() &&
                normalised(entry["path"].get<std::string>()) == wanted) {
                change.alsoListedAs = std::string(other) + "[" + std::to_string(index) + "]";
            }
        }
    }
    return change;
}

// Gives the size of the first listed room whose header can be read, trying start, middle and then
// end rooms: 20 by 15 tiles of 32 pixels give 640 by 480.
std::optional<std::pair<int, int>> listedRoomPixelSize(const std::string& configPath) {
    try {
        const nlohmann::json config = jsonRead::readFile(configPath, kMaxConfigurationBytes, "a configuration");
        for (const char* key : {"startRooms", "middleRooms", "endRooms"}) {
            if (!config.is_object() || !config.contains(key) || !config[key].is_array()) continue;
            for (const nlohmann::json& entry : config[key]) {
                if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
                try {
                    int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
                    std::string defaultTexture;
                    mapFile::readHeader(
                        jsonRead::readFile(entry["path"].get<std::string>(), mapFile::kMaxRoomFileBytes, "a room file"),
                        width, height, tileWidth, tileHeight, defaultTexture);
                    return std::make_pair(width * tileWidth, height * tileHeight);
                } catch (const std::exception&) {
                    continue;  // an unreadable room: the checker's business, not this one's
                }
            }
        }
    } catch (const std::exception&) {
    }
    // Reached both when the configuration cannot be read and when none of its rooms can; the
    // caller cannot tell the two apart.
    return std::nullopt;
}

namespace {

// A room the configuration lists, with the kinds it is listed as and the doors its entries give it.
struct ListedDoors {
    std::string path;
    KindSet kinds = 0;
    int mask = 0;  // the sides any of its entries gives a door
    // Measured from the room file's tiles, whereas `mask` comes from the configuration's entries,
    // so the two can disagree.
    RoomDoors doors;
};

// The rooms of the configuration's lists that can be read, each once, in the order first listed.
std::vector<ListedDoors> listedDoors(const nlohmann::json& config, const std::string& leftOut) {
    std::vector<ListedDoors> rooms;
    for (const RoomKind kind : kRoomKinds) {
        const char* key = roomListKey(kind);
        if (!config.is_object() || !config.contains(key) || !config[key].is_array()) continue;
        for (const nlohmann::json& entry : config[key]) {
            if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
            const std::string path = entry["path"].get<std::string>();
            // `leftOut` must already be normalised. Leaving that room out keeps an import from
            // being compared with an earlier copy of itself.
            if (normalised(path) == leftOut) continue;
            int mask = 0;
            // An entry without a list of one exit per side adds no doors, yet its room is still
            // listed.
            if (entry.contains("exits") && entry["exits"].is_array() && entry["exits"].size() == kSideCount) {
                for (const Side side : kSides) {
                    const nlohmann::json& exit = entry["exits"][static_cast<std::size_t>(sideNumber(side))];
                    // Exit i sets bit i when it is a nonzero number: [1, 0, 1, 0] gives 1 + 4 = 5.
                    if (exit.is_number() && exit.get<double>() != 0.0) mask |= 1 << sideNumber(side);
                }
            }
            auto known = std::find_if(rooms.begin(), rooms.end(), [&](const ListedDoors& room) {
                return normalised(room.path) == normalised(path);
            });
            // A room file is read and measured at its first entry only; further entries, in this
            // list or another, just add to its kinds and mask.
            if (known == rooms.end()) {
                try {
                    const mapFile::RoomTiles tiles =
                        mapFile::readRoomTiles(jsonRead::readFile(path, mapFile::kMaxRoomFileBytes, "a room file"));
                    rooms.push_back(
                        ListedDoors{path, 0, 0, measureDoors(tiles.rows, tiles.tileWidth, tiles.tileHeight)});
                } catch (const std::exception&) {
                    continue;  // an unreadable room: the checker's business, not this one's
                }
                // Adding to the vector may move its elements, so the iterator is taken afresh.
                known = rooms.end() - 1;
            }
            known->kinds |= kindBit(kind);
            known->mask |= mask;
        }
    }
    return rooms;
}

}  // namespace

// For each side where the room has a door, collects the listed rooms whose door on the opposite
// side does not meet it. Sides without such rooms are left out, so an empty result means no miss
// was found, or that the configuration could not be read.
std::vector<DoorMiss> missedDoors(const std::string& configPath, const std::string& roomPath, RoomKind kind,
                                  const RoomDoors& room) {
    std::vector<ListedDoors> listed;
    try {
        listed = listedDoors(jsonRead::readFile(configPath, kMaxConfigurationBytes, "a configuration"),
                             normalised(roomPath));
    } catch (const std::exception&) {
        return {};  // ConfigEdit refuses the configuration in its own words
    }
    std::vector<DoorMiss> misses;
    for (const Side side : kSides) {
        if (!room.doors[side]) continue;
        const Side other = oppositeSide(side);
        DoorMiss miss{side, room.spans[static_cast<std::size_t>(sideNumber(side))], {}};
        for (const ListedDoors& neighbour : listed) {
            // A neighbour counts only if its entries declare a door on that side and its tiles
            // have one there; otherwise there is no span to compare.
            if (!hasDoor(neighbour.mask, other) || !neighbour.doors.doors[other]) continue;
            if (doorsMiss(kindBit(kind), miss.span, neighbour.kinds,
                          neighbour.doors.spans[static_cast<std::size_t>(sideNumber(other))])) {
                miss.rooms.push_back(neighbour.path);
            }
        }
        if (!miss.rooms.empty()) misses.push_back(std::move(miss));
    }
    return misses;
}

// `target` is the file behind any links and is what gets opened, compared and replaced; `path`
// stays as given for the messages.
ConfigEdit::ConfigEdit(const std::string& configPath) : path(configPath), target(followLinks(configPath)) {
    const auto refuse = [&](const std::string& why) { throw Refusal(SourcePos{path, 0, 0}, why); };
    // Another import may replace the file between the open and the lock: then lock the new one.
    for (;;) {
        if (const std::optional<dataFile::Problem> problem = dataFile::problem(target)) {
            refuse("cannot read this configuration: " + problem->reason);
        }
        // O_NONBLOCK keeps the open from waiting should a FIFO have taken the file's place since
        // the check, O_NOFOLLOW refuses a link put there, and O_CLOEXEC keeps the descriptor, and
        // with it the lock, from programs this process starts.
        descriptor = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0) refuse(std::string("cannot read this configuration: ") + std::strerror(errno));
        int locked = 0;
        // A signal can interrupt the wait for the lock; that is no failure, so the wait resumes.
        do {
            locked = flock(descriptor, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat held {};
        struct stat named {};
        // flock holds the opened file, not its name. If another import replaced the file during
        // the wait, the device or inode differs, the lock guards a file no longer at that path,
        // and the loop starts over.
        const bool same = locked == 0 && fstat(descriptor, &held) == 0 && stat(target.c_str(), &named) == 0 &&
                          held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (same) break;
        // Saved first because close may change errno.
        const int error = errno;
        close(descriptor);
        descriptor = -1;
        if (locked != 0) refuse(std::string("cannot lock this configuration: ") + std::strerror(error));
    }
    std::string text;
    if (const std::optional<dataFile::Problem> problem =
            dataFile::readAll(target, text, kMaxConfigurationBytes, "a configuration")) {
        close(descriptor);
        refuse("cannot read this configuration: " + problem->reason);
    }
    // A constructor that throws never reaches the destructor, so refusals after the lock must
    // close the descriptor themselves, or the lock would outlive the failed edit.
    const auto refuseAt = [&](const SourcePos& where, const std::string& why) {
        close(descriptor);
        throw Refusal(where, why);
    };
    // Checked in full before anything is built from it or written, as the checker reads it.
    if (const std::optional<std::size_t> deep = jsonRead::nestedPast(text, kMaxConfigurationNesting)) {
        refuseAt(positionInText(path, text, *deep), "values are nested more than " +
                                                        std::to_string(kMaxConfigurationNesting) +
                                                        " deep, which no configuration needs: the file is kept");
    }
    // With exceptions turned off, bad syntax and text after the value both give a discarded value;
    // the source document then tells which it was and where.
    config = ordered_json::parse(text, nullptr, false);
    if (config.is_discarded()) {
        // Worded and placed as the checker words it; written back whole, the file would also lose
        // any text after its value.
        const SourceDocument source = SourceDocument::fromText(path, text);
        if (source.syntaxError) {
            refuseAt(SourcePos{path, source.syntaxPlace.line, source.syntaxPlace.column},
                     "the configuration is not JSON: " + *source.syntaxError);
        }
        // The note on the text after the value comes last.
        SourcePos where{path, 0, 0};
        if (!source.notes.empty()) where = SourcePos{path, source.notes.back().line, source.notes.back().column};
        refuseAt(where, "there is text after the configuration's JSON value, which writing the file back would lose");
    }
    if (!config.is_object()) {
        refuseAt(SourcePos{path, 1, 1},
                 "the configuration must be a JSON object, not " + describeValue(nlohmann::json(config)));
    }
}

// The descriptor is -1 when no file is held.
ConfigEdit::~ConfigEdit() {
    if (descriptor >= 0) close(descriptor);  // releases the lock
}

ConfigChange ConfigEdit::addRoom(RoomKind kind, const std::string& roomPath, const std::array<int, kSideCount>& exits,
                                 std::optional<double> weight) {
    try {
        return tiled::addRoom(config, kind, roomPath, exits, weight);
    } catch (const std::runtime_error& error) {
        throw Refusal(SourcePos{path, 0, 0}, error.what());
    }
}

// Counts the bytes that dump(kIndent) would produce without building that text. It walks the value
// with its own stack instead of recursion; the order of visits does not matter to a sum. {"a": 1}
// comes to 10 + kIndent: 4 + kIndent for brackets and lines, 5 for the key, 1 for the number.
std::size_t indentedSize(const ordered_json& value) {
    std::size_t size = 0;
    std::vector<std::pair<const ordered_json*, std::size_t>> pending{{&value, 0}};  // value, its depth
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        // Scalars and empty containers stay on one line, [] or {}, at any depth; this also keeps
        // `count - 1` below from wrapping around at 0.
        if (!item->is_structured() || item->empty()) {
            size += item->dump().size();
            continue;
        }
        const std::size_t count = item->size();
        // The brackets, a line for each element and for the closing bracket, the commas.
        size += 2 + count * (1 + kIndent * (depth + 1)) + (count - 1) + 1 + kIndent * depth;
        if (item->is_object()) {
            for (const auto& member : item->items()) {
                // The key is dumped as a string so that its quotes and escapes count; the 2 is for
                // the colon and space. "path" takes 6 + 2 = 8.
                size += ordered_json(member.key()).dump().size() + 2;
                pending.emplace_back(&member.value(), depth + 1);
            }
        } else {
            for (const ordered_json& element : *item) pending.emplace_back(&element, depth + 1);
        }
    }
    return size;
}

// Builds the new text without touching the disk. Invalid UTF-8 makes dump throw type_error,
// whether while measuring or while writing out, and both end in the same refusal.
fileWrite::Output ConfigEdit::output() const {
    std::string text;
    try {
        // Measured before it is written out: indented, a file within the budget can grow past it.
        if (const std::size_t size = indentedSize(config) + 1; size > kMaxConfigurationBytes) {
            throw Refusal(SourcePos{path, 0, 0}, "written out, the configuration would be " + std::to_string(size) +
                                                     " bytes long, more than the " +
                                                     std::to_string(kMaxConfigurationBytes) +
                                                     " bytes a configuration may hold: the file is kept");
        }
        text = config.dump(kIndent) + "\n";
    } catch (const ordered_json::type_error&) {
        throw Refusal(SourcePos{path, 0, 0}, "the room's path is not valid UTF-8, which a configuration cannot hold");
    }
    // The links were followed in the constructor, so replacing `target` leaves a link at `path` in
    // place.
    return fileWrite::Output{target, std::move(text), AtLink::Replace};
}

void ConfigEdit::write() { writeFilesAtomically({output()}); }

// The whole edit under one lock: a refusal at any step before the write leaves the file as it was,
// and the lock is released when `edit` goes out of scope.
ConfigChange addRoomToFile(const std::string& configPath, RoomKind kind, const std::string& roomPath,
                           const std::array<int, kSideCount>& exits, std::optional<double> weight) {
    ConfigEdit edit(configPath);
    const ConfigChange change = edit.addRoom(kind, roomPath, exits, weight);
    edit.write();
    return change;
}

}  // namespace tiled
