/*
 * Checks a dungeon configuration together with the room files and sprite sheets it leads to, and
 * gathers the outcome in one ConfigReport. checkConfiguration leaves early when the document
 * cannot be used; otherwise it marks which door masks the size bounds can ask for, turns the room
 * lists or the catalogue into RoomUse records, and checks the files those records name. The steps
 * talk through report.coverage[kind][mask]: `asked` must be filled before the table, door and span
 * checks read it, and `entries` before `broken` is derived from it. Room files are read on several
 * threads, but their findings are merged on the calling thread in list order, so the report does
 * not depend on timing.
 */
#include "check/configCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "check/fileKind.h"
#include "check/keyCheck.h"
#include "check/roomFileCheck.h"
#include "check/sheetProbe.h"
#include "core/dataFault.h"
#include "core/dataPaths.h"
#include "core/jsonRead.h"
#include "core/sourceDocument.h"
#include "core/wording.h"
#include "core/workCrew.h"
#include "dungeon/doors.h"
#include "dungeon/matrixCase.h"
#include "dungeon/roomSource.h"
#include "dungeon/roomTables.h"

using nlohmann::json;

namespace {

// checkSizeKeys words its "missing" message for one or two absent names. A third key here would be
// left out of that message unless the wording is changed with it.
constexpr const char* kSizeKeys[] = {"minSize", "maxSize"};
// Serves two purposes: the keys known at the top level, and the test in isRoomDocument, where a
// single one of them is enough for a document not to be taken for a room file. A key added here
// changes both.
constexpr const char* kConfigKeys[] = {"minSize", "maxSize", "startRooms", "middleRooms", "endRooms"};

using MaskTable = std::array<std::array<bool, kMaskCount>, kRoomKindCount>;

// One room file as some room of the dungeon would get it.
struct RoomUse {
    RoomKind kind = RoomKind::Start;
    int mask = 0;
    std::string path;
    // Set for each use that comes from a room list, which is why checkDoors dereferences it
    // without a test in Tables mode. Code that runs in both modes has to test it first, as
    // checkOpened does.
    std::optional<JsonPath> entry;  // the configuration entry; none for the catalogue
};

// The neighbours a cell of a grid side `cells` long can have along that side: (before, after) pairs.
std::vector<std::pair<bool, bool>> neighbourClasses(int cells) {
    // From three cells on, the answer no longer depends on the length. With 4 cells the first
    // gives (false, true), the last (true, false) and the two inner ones both give (true, true),
    // so askedMasks tries at most 3 × 3 = 9 neighbourhoods per grid size instead of walking every
    // cell.
    if (cells == 1) return {{false, false}};
    if (cells == 2) return {{false, true}, {true, false}};
    return {{false, true}, {true, false}, {true, true}};
}

// --- Configuration ---

void checkSizeKeys(const SourceDocument& source, ConfigReport& report) {
    // Returns at the first fault and sets report.bounds only when both numbers can be used.
    // Without bounds the remaining checks still run, because askedMasks then works from a 3 × 3
    // grid. The document must already be known to be an object.
    const json& document = source.value;
    std::vector<std::string> missing;
    for (const char* key : kSizeKeys) {
        // A key written as null counts as missing, the same as one that is not there.
        if (jsonRead::member(document, key).is_null()) missing.push_back(std::string("\"") + key + "\"");
    }
    if (!missing.empty()) {
        const std::string names = missing.size() == 1 ? missing[0] : missing[0] + " and " + missing[1];
        source.add(report.findings, Severity::Error, JsonPath(),
                   names + (missing.size() == 1 ? " is" : " are") + " missing, so the dungeon is not built");
        return;
    }
    for (const char* key : kSizeKeys) {
        // Indexing a const json with an absent key is undefined, so this look-up depends on the
        // early return above for missing keys.
        const json& value = document[key];
        const JsonPath at = JsonPath() / key;
        const std::string name = std::string("\"") + key + "\"";
        // A faulty minSize ends the check before maxSize is looked at, so the two are told one run
        // after the other. The int range tested here also keeps the cast to long long below within
        // what it can hold.
        if (auto fault = wholeNumberFault(value, name, "a whole number of grid cells", INT_MIN, INT_MAX)) {
            source.add(report.findings, Severity::Error, at, *fault + ", so the dungeon is not built");
            return;
        }
        // The cast drops the fraction towards zero: 4.7 is told as 4, and -2.5 as -2. This is a
        // warning only, since the value can still be used.
        if (isFractional(value)) {
            source.add(report.findings, Severity::Warning, at,
                       value.dump() + " is read as the whole number " +
                           std::to_string(static_cast<long long>(value.get<double>())));
        }
    }
    try {
        // Two numbers that are fine one by one can still be refused as a pair. That fault belongs
        // to neither key alone, so it is told at minSize with the reader's own words.
        report.bounds = readSizeBounds(document);
    } catch (const std::exception& error) {
        source.add(report.findings, Severity::Error, JsonPath("/minSize"),
                   std::string("the size bounds cannot be used, so the dungeon is not built: ") + error.what());
    }
}

// A fault readRoomEntry raised, worded for people, with where it stands; `at` is the entry's path.
std::pair<JsonPath, std::string> entryFault(const DataFault& fault, const json& element, const JsonPath& at) {
    const JsonPath& within = fault.keyPath;
    // Static so that `value` can be a plain reference in both cases: the two arms of the
    // conditional are const lvalues, so no json is copied and nothing dangles.
    static const json absent;
    const json& value = element.contains(within) ? element.at(within) : absent;
    // The last step of the path within the entry: "path", "exits" or "rarety" for a whole value,
    // but the index, such as "2", for one number inside "exits". The branches below tell the cases
    // apart by this. An empty path stands for the entry itself and has no last step to ask for.
    const std::string key = within.empty() ? "" : within.back();
    // A key written as null reads as a missing one; it is named as written.
    const DataFaultKind kind = fault.kind == DataFaultKind::Missing && element.contains(within)
                                   ? (key == "path"    ? DataFaultKind::NotString
                                      : key == "exits" ? DataFaultKind::NotArray
                                                       : DataFaultKind::NotNumber)
                                   : fault.kind;
    // Works on the adjusted kind. For {"path": null} a Missing fault has become NotString, so the
    // message describes the null found there rather than saying that the entry has no "path".
    switch (kind) {
        case DataFaultKind::NotObject:
            return {at, "a room entry must be an object with \"path\", \"exits\" and \"rarety\", not " +
                            describeValue(element)};
        case DataFaultKind::Missing:
            if (key == "path") return {at, "the entry has no \"path\" (its room file)"};
            if (key == "exits") return {at, "the entry has no \"exits\" (its doors up, right, down, left)"};
            return {at, "the entry has no \"rarety\" (its weight)"};
        case DataFaultKind::NotString:
            return {at / "path", "\"path\" must be a string (a room file path), not " + describeValue(value)};
        case DataFaultKind::NotArray:
            return {at / "exits",
                    "\"exits\" must be an array of four numbers (up, right, down, left), not " + describeValue(value)};
        case DataFaultKind::TooFewValues:
            return {at / "exits", "\"exits\" has " + std::to_string(value.size()) +
                                      (value.size() == 1 ? " value" : " values") + " where " +
                                      std::to_string(fault.limit) + " (up, right, down, left) are needed"};
        case DataFaultKind::NotNumber:
        case DataFaultKind::OutOfRange:
            // Weights are told in this order: wrong type, negative, then not representable. So -2
            // is called negative, while 1e39 passes the first two tests and is called not finite,
            // as the largest float is about 3.4e38. A value both negative and too large is told as
            // negative.
            if (key == "rarety") {
                if (!value.is_number() && !value.is_boolean()) {
                    return {at / within,
                            "\"rarety\" must be a number (the entry's weight), not " + describeValue(value)};
                }
                // The number as written (-2, not the float's -2.000000).
                const std::string written = "\"rarety\" " + value.dump();
                if (value.is_number() && value.get<double>() < 0.0) {
                    return {at / within, written + " is negative; weights must be 0 or more"};
                }
                return {at / within, written + " is not a finite single-precision number"};
            }
            // Here `key` is the index, so the third number is named "exits"[2]. When
            // wholeNumberFault finds nothing to say, control falls through to the fault's own text
            // at the end.
            if (auto worded =
                    wholeNumberFault(value, "\"exits\"[" + key + "]", "a number (0 for no door)", INT_MIN, INT_MAX)) {
                return {at / within, *worded};
            }
            break;
        default:
            break;
    }
    return {at / within, fault.what()};
}

// Reads the three room lists entry by entry as the program fills its tables, so that every faulty
// entry is named rather than only the first.
std::vector<RoomUse> readTables(const SourceDocument& source, ConfigReport& report) {
    // The tables live only for this call; what outlasts it is the coverage counts, report.rooms
    // and the returned uses. The uses keep list order, which later decides where a file named by
    // several entries is told and which entry counts as a cell's first.
    const json& document = source.value;
    std::vector<RoomUse> uses;
    std::array<RoomTable, kRoomKindCount> tables;
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        const char* listKey = kRoomListKeys[kind];
        const JsonPath listAt = JsonPath() / listKey;
        const json* list = nullptr;
        try {
            list = roomList(document, listKey);
        } catch (const std::exception& error) {
            source.add(report.findings, Severity::Error, listAt,
                       std::string(error.what()) + ", so the dungeon is not built");
        }
        // The pointer is still null after roomList threw. Only this list is skipped, so faults in
        // the other lists are told in the same run.
        if (list == nullptr) continue;
        KeyTally entryKeys(kRoomEntryKeys);
        RoomTableFill fill(tables[kind]);
        int position = 0;
        // An object is read as the list of its values, in the order of their keys.
        for (const auto& item : list->items()) {
            const json& element = item.value();
            // An array entry is addressed by index and an object's entry by its key, while the
            // entry's name uses the running position in both cases. The position is raised on the
            // next line, so the path has to be built first.
            const JsonPath at = list->is_array() ? listAt / static_cast<std::size_t>(position) : listAt / item.key();
            const std::string name = roomEntryName(listKey, position++);
            // Tallied before the entry is read, so that its keys are counted even when reading it
            // throws.
            entryKeys.add(element, at);
            try {
                int mask = 0;
                // Three outcomes: a DataFault is thrown when the entry cannot be read, false means
                // its weight would make the sum for this mask non-finite, and true means it is now
                // the last element of tables[kind][mask]. `mask` is filled in for the two that
                // return.
                const bool added = addRoomEntry(element, name, fill, mask);
                // Whole numbers read with their fraction dropped.
                if (const json& exits = element["exits"]; exits.is_array()) {
                    // These look-ups have no checks of their own; they rely on addRoomEntry having
                    // thrown for an entry whose "exits" is absent or too short. Moving this loop
                    // ahead of that call would break it.
                    for (const Side side : kSides) {
                        const json& exit = exits[sideIndex(side)];
                        if (isFractional(exit)) {
                            source.add(report.findings, Severity::Warning, at / "exits" / sideIndex(side),
                                       exit.dump() + " is read as the whole number " +
                                           std::to_string(static_cast<long long>(exit.get<double>())));
                        }
                    }
                }
                // Such an entry gets no coverage, no use and no place in report.rooms, so its room
                // file is not checked on its account. Warnings about dropped fractions have
                // already been given by then.
                if (!added) {
                    source.add(report.findings, Severity::Error, at / "rarety",
                               "the weights of the " + std::string(kRoomKindNames[kind]) + " rooms with doors " +
                                   describeMask(mask) +
                                   " no longer sum to a finite number, so the dungeon is not built");
                    continue;
                }
                // back() is the entry just added, so its path and weight must be taken before the
                // next one is read. The cell's weight is overwritten with the running total each
                // time: weights 1 and 2.5 leave first 1, then 3.5.
                const RoomList& target = tables[kind][mask];
                CoverageCell& cell = report.coverage[kind][mask];
                ++cell.entries;
                cell.weight = fill.total(mask);
                uses.push_back(RoomUse{kRoomKinds[kind], mask, target.back().first, at});
                report.rooms.push_back(ListedRoom{kind, mask, target.back().first, target.back().second});
            } catch (const DataFault& fault) {
                const auto [faultAt, message] = entryFault(fault, element, at);
                source.add(report.findings, Severity::Error, faultAt,
                           "entry cannot be read, so the dungeon is not built: " + message);
            }
        }
        entryKeys.report(report.findings, source, std::string("an entry of \"") + listKey + "\"",
                         std::string("entries of \"") + listKey + "\"");
    }
    return uses;
}

// Every room kind and door mask gets the catalogue's one file; mask 0 is never asked for.
std::vector<RoomUse> catalogueUses(ConfigReport& report) {
    std::vector<RoomUse> uses;
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        for (int mask = 1; mask < kMaskCount; ++mask) {
            const std::string path = cataloguePath(kRoomKinds[kind], exitsOf(mask));
            // One entry per cell is what lets checkRoomFiles mark the cell broken when its file
            // does not load. The weight is not set, as the check here that reads it,
            // checkTableCoverage, runs only for room lists.
            CoverageCell& cell = report.coverage[kind][mask];
            cell.entries = 1;
            cell.file = path;
            // With no entry to point at, checkOpened tells a file that cannot be opened at the
            // file itself instead of in the configuration.
            uses.push_back(RoomUse{kRoomKinds[kind], mask, path, std::nullopt});
            report.rooms.push_back(ListedRoom{kind, mask, path, 1.0f});
        }
    }
    return uses;
}

// Masks asked for with no room, lists that can only ever give their first entry, and entries no
// room ever asks for.
bool checkTableCoverage(const SourceDocument& source, ConfigReport& report, const std::vector<RoomUse>& uses) {
    // Up to this many masks of a kind without a room are told one by one, more in one line.
    constexpr std::size_t kMissingTold = 2;
    // The result: true as soon as one asked mask of some kind has no entry. Rooms with that mask
    // get the error room, so checkRoomFiles must then check that file as well.
    bool fallsBack = false;
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        // The list's key, or the top level where the list is missing.
        const JsonPath listAt = JsonPath() / kRoomListKeys[kind];
        const std::string rooms = std::string(kRoomKindNames[kind]) + " room";
        std::vector<int> missing;
        int asked = 0;
        for (int mask = 0; mask < kMaskCount; ++mask) {
            asked += report.coverage[kind][mask].asked ? 1 : 0;
            if (report.coverage[kind][mask].asked && report.coverage[kind][mask].entries == 0) missing.push_back(mask);
        }
        fallsBack = fallsBack || !missing.empty();
        // With 2 masks missing each gets its own finding in the loop below; with 3 they share this
        // one.
        if (missing.size() > kMissingTold) {
            std::string masks;
            for (const int mask : missing) {
                masks += (masks.empty() ? "" : ", ") + doorLetters(mask) + " (" + std::to_string(mask) + ")";
            }
            const std::string article = kRoomKinds[kind] == RoomKind::End ? "an " : "a ";
            // If 8 masks are asked for and all 8 are missing, the text reads "any of the 8"; if 3
            // are missing, "3 of the 8".
            const std::string share = static_cast<int>(missing.size()) == asked
                                          ? "any of the " + std::to_string(asked)
                                          : std::to_string(missing.size()) + " of the " + std::to_string(asked);
            source.add(report.findings, Severity::Error, listAt,
                       "no " + rooms + " has the doors of " + share + " door masks " + article + rooms +
                           " can be asked for: " + masks + "; such rooms get \"" + kErrorRoomPath +
                           "\" (red in the table above)");
        }
        for (int mask = 0; mask < kMaskCount; ++mask) {
            const CoverageCell& cell = report.coverage[kind][mask];
            if (cell.asked && cell.entries == 0) {
                // Already covered by the joint finding above. The loop goes on rather than
                // stopping, since the masks still to come may have zero weights or entries that
                // are never chosen.
                if (missing.size() > kMissingTold) continue;
                source.add(report.findings, Severity::Error, listAt,
                           "no " + rooms + " has doors " + describeMask(mask) + ": such a room gets \"" +
                               kErrorRoomPath + "\"");
            } else if (cell.asked && cell.weight == 0.0f) {
                // The search cannot come back empty: readTables raises `entries` and adds a use
                // together, so a cell with entries has a use of its kind and mask. As the uses
                // keep list order, the match is the first entry of that cell.
                const auto first = std::find_if(uses.begin(), uses.end(), [&](const RoomUse& use) {
                    return use.kind == kRoomKinds[kind] && use.mask == mask;
                });
                source.add(report.findings, Severity::Error, listAt,
                           "the weights of the " + rooms + "s with doors " + describeMask(mask) +
                               " sum to 0: only the first, \"" + first->path + "\", is ever chosen");
            } else if (!cell.asked && cell.entries > 0) {
                const std::string why = mask == 0 ? "every room has at least one door"
                                                  : "no " + rooms + " of a grid within the size bounds has these doors";
                source.add(report.findings, Severity::Warning, listAt,
                           std::to_string(cell.entries) + " " + rooms + (cell.entries == 1 ? "" : "s") +
                               " with doors " + describeMask(mask) + " never chosen: " + why);
            }
        }
    }
    return fallsBack;
}

// --- Room files ---

std::string pixels(int width, int height) { return std::to_string(width) + " × " + std::to_string(height); }

// "Vault_U.json, Vault_R.json and 12 more".
std::string fileList(const std::vector<std::string>& paths) {
    constexpr std::size_t kShown = 3;
    std::string text;
    for (std::size_t i = 0; i < paths.size() && i < kShown; ++i) {
        // "and" goes only before the true last name. Two paths give "A and B", three give "A, B
        // and C", and four give "A, B, C and 1 more", because the third is then not the last and
        // takes a comma.
        if (i > 0) text += i + 1 == paths.size() ? " and " : ", ";
        text += std::filesystem::path(paths[i]).filename().string();
    }
    if (paths.size() > kShown) text += " and " + std::to_string(paths.size() - kShown) + " more";
    return text;
}

// For complete lists of paths; the overload for Partners further down gives the same wording where
// only the first few names were kept.
std::string roomCount(const std::vector<std::string>& paths) {
    return paths.size() == 1 ? "room " + fileList(paths)
                             : std::to_string(paths.size()) + " rooms (" + fileList(paths) + ")";
}

// The room files of a configuration, each checked once, in the order the entries first name them.
struct RoomFiles {
    // The map has no order of its own, so `order` is what loops must follow to give findings in a
    // stable sequence. Both hold the same paths once checkRoomFiles has filled them; at() throws
    // for a path that was never listed.
    std::vector<std::string> order;
    std::unordered_map<std::string, RoomFileReport> reports;
    const RoomFileReport& at(const std::string& path) const { return reports.at(path); }
};

// ": did you mean \"rooms/Hall_RL.json\"?" for a path that names nothing, where a similar one exists.
std::string didYouMean(const std::string& path, const std::string& problem) {
    // Compares against the exact words used for a file that is not there. If that wording changes
    // where the problem is produced, the suggestions stop without any error.
    if (problem != "does not exist") return "";
    const std::optional<std::string> similar = similarPath(path);
    return similar ? ": did you mean \"" + *similar + "\"?" : "";
}

// A room file that cannot be opened is named where the configuration names it (the catalogue's
// files as themselves), once.
void checkOpened(const SourceDocument& source, ConfigReport& report, const std::vector<RoomUse>& uses,
                 const RoomFiles& rooms) {
    // Counted over all uses beforehand, so that the single finding, placed at the first entry
    // naming the file, can say how many others name it too.
    std::map<std::string, int> users;
    for (const RoomUse& use : uses) ++users[use.path];
    std::set<std::string> named;
    for (const RoomUse& use : uses) {
        const RoomFileReport& room = rooms.at(use.path);
        // The insert runs only for files with a problem, so `named` ends up holding just the paths
        // told here. The error room check below uses it to avoid telling that file twice.
        if (!room.openProblem || !named.insert(use.path).second) continue;
        if (!use.entry) {
            addError(report.findings, use.path, "the catalogue's room file " + *room.openProblem);
            continue;
        }
        const int others = users[use.path] - 1;
        source.add(report.findings, Severity::Error, *use.entry / "path",
                   "room file \"" + use.path + "\" " + *room.openProblem +
                       (others > 0 ? " (named by " + std::to_string(others) + " more entries)" : "") +
                       didYouMean(use.path, *room.openProblem));
    }
    // The error room is in the list only when some mask falls back to it or an entry names it. In
    // the second case, if it could not be opened, the loop above has told it already.
    if (std::find(rooms.order.begin(), rooms.order.end(), kErrorRoomPath) != rooms.order.end() &&
        named.count(kErrorRoomPath) == 0) {
        const RoomFileReport& fallback = rooms.at(kErrorRoomPath);
        if (fallback.openProblem) {
            addError(report.findings, kErrorRoomPath, "the error room file " + *fallback.openProblem);
        }
    }
}

// With room lists, each entry is held against its own "exits", so a file named by two entries with
// different doors is told at the one that disagrees. With the catalogue, one file may stand for
// several masks, and it is held against all asked ones together. Files that did not load are
// passed over, as there are no doors to compare.
void checkDoors(const SourceDocument& source, ConfigReport& report, const std::vector<RoomUse>& uses,
                const RoomFiles& rooms) {
    if (report.mode == RoomSource::Tables) {
        for (const RoomUse& use : uses) {
            const RoomFileReport& room = rooms.at(use.path);
            if (room.loaded && room.doors != exitsOf(use.mask)) {
                source.add(report.findings, Severity::Error, *use.entry / "exits",
                           "the door tiles of \"" + use.path + "\" open " + describeDoors(room.doors) +
                               ", but its \"exits\" open " + describeDoors(exitsOf(use.mask)));
            }
        }
        return;
    }
    // A catalogue file serves every door set it is chosen for, so it needs a door wherever one of them has.
    std::vector<std::string> order;
    std::map<std::string, int> served;
    for (const RoomUse& use : uses) {
        // Must come before the line below, whose operator[] creates the record and would make
        // every path look known already.
        if (!served.count(use.path)) order.push_back(use.path);
        int& mask = served[use.path];
        // Masks are joined bit by bit: a file chosen for masks 1 and 4 must have the doors of mask
        // 5. Masks that are not asked for add nothing, and a file left at 0 is not compared at
        // all.
        if (report.coverage[kindIndex(use.kind)][use.mask].asked) mask |= use.mask;
    }
    for (const std::string& path : order) {
        const RoomFileReport& room = rooms.at(path);
        if (served[path] != 0 && room.loaded && room.doors != exitsOf(served[path])) {
            // At the first door tile of a side it should not have, else at the room's size.
            SourcePlace place = room.sizePlace;
            for (const Side side : kSides) {
                if (room.doors[side] && !hasDoor(served[path], side)) {
                    place = room.doorSpans[sideIndex(side)].place;
                    break;
                }
            }
            addAt(report.findings, Severity::Error, path, place, "",
                  "its door tiles open " + describeDoors(room.doors) +
                      ", but the catalogue gives it to rooms with doors " + describeDoors(exitsOf(served[path])));
        }
    }
}

// --- Doors that meet ---

// The door span most rooms with a door on `side` share, with the number of rooms that have it.
struct Prevailing {
    DoorSpan span;
    int rooms = 0;
    int roomsWithDoor = 0;
    bool tied = false;  // another span is shared by as many rooms: no span prevails
};

// Each file counts once, however many entries use it. Spans held by 5 and 2 rooms make the first
// prevail with 5 of 7; 3 and 3 is a tie, and the span returned then carries no meaning.
Prevailing prevailingSpan(Side side, const std::vector<std::string>& files, const RoomFiles& rooms) {
    std::vector<std::pair<DoorSpan, int>> spans;  // in order of first appearance
    Prevailing result;
    for (const std::string& path : files) {
        const RoomFileReport& room = rooms.at(path);
        // Files are listed by the mask the configuration gives them, so a file may lack the door
        // tiles for this side. It has no span to count here, and checkDoors tells the mismatch.
        if (!room.loaded || !room.doors[side]) continue;
        ++result.roomsWithDoor;
        const DoorSpan& span = room.doorSpans[sideIndex(side)];
        auto known = std::find_if(spans.begin(), spans.end(), [&](const auto& item) { return item.first == span; });
        if (known == spans.end()) {
            spans.emplace_back(span, 1);
        } else {
            ++known->second;
        }
    }
    const auto most =
        std::max_element(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // With no door on this side the list is empty and the result keeps its defaults: zero rooms
    // and no tie.
    if (most != spans.end()) {
        result.span = most->first;
        result.rooms = most->second;
        result.tied = std::count_if(spans.begin(), spans.end(),
                                    [&](const auto& item) { return item.second == most->second; }) > 1;
    }
    return result;
}

// Rooms with a door on one side, grouped by where that door spans and the kinds they are used
// for: rooms of one group meet or miss the rooms of another group alike.
struct SpanGroup {
    DoorSpan span;
    KindSet kinds = 0;
    std::vector<std::size_t> members;  // places in the side's list of files, ascending
};

// Lets checkDoorSpans compare groups instead of rooms: 200 rooms in 3 groups against 200 in 4 take
// 12 comparisons rather than 40,000. Rooms with the same span but different kinds are kept apart,
// because kinds decide which rooms can be neighbours.
std::vector<SpanGroup> groupBySpan(Side side, const std::vector<std::string>& files, const std::vector<KindSet>& kinds,
                                   const RoomFiles& rooms) {
    std::vector<SpanGroup> groups;
    std::map<std::tuple<int, int, KindSet>, std::size_t> byPixels;  // (begin, end, kinds) -> group
    for (std::size_t place = 0; place < files.size(); ++place) {
        const RoomFileReport& room = rooms.at(files[place]);
        if (!room.doors[side]) continue;
        const DoorSpan& span = room.doorSpans[sideIndex(side)];
        // The number of groups so far is the index a new group would get. If the key is known,
        // emplace changes nothing and `known` leads to the existing group. The place in the text
        // is not part of the key, so the group's span carries the place of its first member only.
        const auto [known, added] = byPixels.emplace(std::tuple{span.begin, span.end, kinds[place]}, groups.size());
        if (added) groups.push_back(SpanGroup{span, kinds[place], {}});
        groups[known->second].members.push_back(place);
    }
    return groups;
}

// The rooms one room's door misses: how many, and the first few in list order.
struct Partners {
    std::size_t count = 0;
    std::vector<std::string> first;
};

// Merges the member lists of the groups (each ascending) into the first few places and the count.
Partners partnersOf(const std::vector<const SpanGroup*>& groups, const std::vector<std::string>& files) {
    constexpr std::size_t kNamed = 4;  // fileList names three, and says "and N more"
    Partners partners;
    std::vector<std::size_t> places;
    for (const SpanGroup* group : groups) {
        // Adding the sizes counts no room twice, because each file of a side sits in exactly one
        // group.
        partners.count += group->members.size();
        // The four smallest places overall must be among the first four of each ascending list.
        // Groups {0, 5, 9, 12, 20} and {3, 4} yield 0, 5, 9, 12, 3, 4, which sorts and cuts to 0,
        // 3, 4, 5, with a count of 7.
        const std::size_t take = std::min(kNamed, group->members.size());
        places.insert(places.end(), group->members.begin(), group->members.begin() + static_cast<std::ptrdiff_t>(take));
    }
    std::sort(places.begin(), places.end());
    if (places.size() > kNamed) places.resize(kNamed);
    for (const std::size_t place : places) partners.first.push_back(files[place]);
    return partners;
}

// "room A.json" or "12 rooms (A.json, B.json, C.json and 9 more)".
std::string roomCount(const Partners& partners) {
    std::string text;
    // Keep this at the number fileList shows, so that both forms of the text read alike. It must
    // not exceed the number of names partnersOf keeps.
    const std::size_t shown = std::min<std::size_t>(3, partners.first.size());
    for (std::size_t i = 0; i < shown; ++i) {
        // Compared with the full count, not with the names kept: of 3 rooms the third is joined by
        // "and", of 12 it takes a comma and "and 9 more" follows.
        if (i > 0) text += i + 1 == partners.count ? " and " : ", ";
        text += std::filesystem::path(partners.first[i]).filename().string();
    }
    if (partners.count > shown) text += " and " + std::to_string(partners.count - shown) + " more";
    return partners.count == 1 ? "room " + text : std::to_string(partners.count) + " rooms (" + text + ")";
}

// Doors meet when the openings of two rooms side by side overlap: a room's right door against the
// left door of every room that can lie to its right (by the doors and kinds the configuration gives
// them), and its bottom door against the top doors of the rooms below.
void checkDoorSpans(ConfigReport& report, const std::vector<RoomUse>& uses, const RoomFiles& rooms) {
    // Per side: the files some asked room gets with a door there, and the kinds of those rooms.
    std::array<std::vector<std::string>, kSideCount> filesWithSide;
    // Runs parallel to filesWithSide: the same index means the same file, and `listed` finds that
    // index by path. The two lists must grow together.
    std::array<std::vector<KindSet>, kSideCount> kindsWithSide;  // file by file
    std::array<std::unordered_map<std::string, std::size_t>, kSideCount> listed;
    for (const RoomUse& use : uses) {
        // Uses that are never asked for cannot end up beside another room, and files that did not
        // load have no spans to compare.
        if (!report.coverage[kindIndex(use.kind)][use.mask].asked || !rooms.at(use.path).loaded) continue;
        for (const Side side : kSides) {
            if (!hasDoor(use.mask, side)) continue;
            const std::size_t at = sideIndex(side);
            const auto [known, added] = listed[at].emplace(use.path, filesWithSide[at].size());
            if (added) {
                filesWithSide[at].push_back(use.path);
                kindsWithSide[at].push_back(0);
            }
            // One file may serve several kinds, for example start and middle rooms; the bits add
            // up so that it is held against the neighbours of each.
            kindsWithSide[at][known->second] |= kindBit(use.kind);
        }
    }
    std::array<Prevailing, kSideCount> prevailing;
    for (const Side side : kSides) {
        const std::size_t at = sideIndex(side);
        // All four sides are needed before pairs are compared, because the judgement of a pair
        // looks at the prevailing span of both sides that touch.
        prevailing[at] = prevailingSpan(side, filesWithSide[at], rooms);
        for (const std::string& path : filesWithSide[at]) {
            const RoomFileReport& room = rooms.at(path);
            const DoorSpan& span = room.doorSpans[at];
            // In a tie no room is the odd one out; the doors that miss say so.
            if (!room.doors[side] || prevailing[at].tied || span == prevailing[at].span) continue;
            addAt(report.findings, Severity::Warning, path, span.place, "",
                  std::string("its ") + edgeName(side) + " door spans " + spanText(side, span) + " where " +
                      std::to_string(prevailing[at].rooms) + " of the " + std::to_string(prevailing[at].roomsWithDoor) +
                      " rooms with a " + edgeName(side) + " door have it at " + spanText(side, prevailing[at].span));
        }
    }
    // The pair is told at the room whose door is off the prevailing span; when both are, or neither
    // (a tie), at the right or bottom door, saying that either room may move.
    // Whether two rooms can lie side by side depends on their kinds; whether they then meet, and
    // where a miss is told, on their spans alone.
    std::map<std::pair<std::string, Side>, Partners> misses;  // (file, side) -> the rooms its door misses
    std::set<std::pair<std::string, Side>> ties;              // of those, the misses where neither is off
    // Two sides are enough: every horizontal pair is seen from its left room and every vertical
    // pair from its upper one. Adding Left and Up would judge each pair twice.
    for (const Side side : {Side::Right, Side::Down}) {
        const Side other = oppositeSide(side);
        const std::vector<std::string>& sideFiles = filesWithSide[sideIndex(side)];
        const std::vector<std::string>& otherFiles = filesWithSide[sideIndex(other)];
        const std::vector<SpanGroup> firsts = groupBySpan(side, sideFiles, kindsWithSide[sideIndex(side)], rooms);
        const std::vector<SpanGroup> seconds = groupBySpan(other, otherFiles, kindsWithSide[sideIndex(other)], rooms);
        // The lists hold pointers into `firsts` and `seconds`, which are const and live until the
        // end of this pass, so the pointers stay valid.
        std::vector<std::vector<const SpanGroup*>> missedByFirst(firsts.size());
        std::vector<std::vector<const SpanGroup*>> missedBySecond(seconds.size());
        std::vector<bool> tiedFirst(firsts.size(), false);
        // When the side is tied no span prevails, so each span there counts as off.
        const auto offSpan = [&](const DoorSpan& span, Side spanSide) {
            const Prevailing& prevailingThere = prevailing[sideIndex(spanSide)];
            return prevailingThere.tied || !(span == prevailingThere.span);
        };
        for (std::size_t a = 0; a < firsts.size(); ++a) {
            for (std::size_t b = 0; b < seconds.size(); ++b) {
                const DoorSpan& spanA = firsts[a].span;
                const DoorSpan& spanB = seconds[b].span;
                if (!doorsMiss(firsts[a].kinds, spanA, seconds[b].kinds, spanB)) continue;
                const bool firstOff = offSpan(spanA, side);
                const bool secondOff = offSpan(spanB, other);
                // Suppose right doors prevail at one span and the first room has it, while the
                // second room's left door differs from the prevailing left span: only the second
                // is off, so the miss is told there. In the other three combinations it is told at
                // the first room, and when both or neither are off it is also marked as a tie.
                if (secondOff && !firstOff) {
                    missedBySecond[b].push_back(&firsts[a]);
                } else {
                    missedByFirst[a].push_back(&seconds[b]);
                    if (firstOff == secondOff) tiedFirst[a] = true;
                }
            }
        }
        // Gives each room of a group the same partners. Plain assignment loses nothing: the first
        // rooms are stored under Right or Down and the second ones under Left or Up, and a file is
        // in one group per side, so no key is written twice.
        const auto record = [&](const std::vector<SpanGroup>& groups,
                                const std::vector<std::vector<const SpanGroup*>>& missed, Side groupSide,
                                const std::vector<std::string>& files, const std::vector<std::string>& partnerFiles) {
            for (std::size_t group = 0; group < groups.size(); ++group) {
                if (missed[group].empty()) continue;
                const Partners partners = partnersOf(missed[group], partnerFiles);
                for (const std::size_t place : groups[group].members) misses[{files[place], groupSide}] = partners;
            }
        };
        record(firsts, missedByFirst, side, sideFiles, otherFiles);
        for (std::size_t group = 0; group < firsts.size(); ++group) {
            if (!tiedFirst[group]) continue;
            for (const std::size_t place : firsts[group].members) ties.insert({sideFiles[place], side});
        }
        record(seconds, missedBySecond, other, otherFiles, sideFiles);
    }
    // The map yields its findings sorted by path and then side, not in the order the configuration
    // lists the files.
    for (const auto& [room, partners] : misses) {
        const auto& [path, side] = room;
        // Taken from the room itself rather than from its group, whose span points into the file
        // of the group's first member.
        const DoorSpan& span = rooms.at(path).doorSpans[sideIndex(side)];
        addAt(report.findings, Severity::Error, path, span.place, "",
              std::string("its ") + edgeName(side) + " door at " + spanText(side, span) + " does not meet the " +
                  edgeName(oppositeSide(side)) + " door of " + roomCount(partners) + " that can lie " +
                  besideWords(side) + ": the openings do not overlap" +
                  (ties.count(room) != 0 ? " (a tie: neither room is the odd one out, so either may move)" : ""));
    }
}

// Each sheet once for the whole configuration: unreadable, or not cut into whole cells of the tile
// size of a room that uses it. Told where the first room that uses it names it, or for a tile size
// it does not fit, where the first room of that tile size does.
void checkSheets(ConfigReport& report, const RoomFiles& rooms, SheetProbe& probe) {
    struct RoomsOfTileSize {
        std::vector<std::string> rooms;
        SourcePlace firstPlace;  // in rooms.front()
    };
    struct Users {
        int layers = 0;
        std::vector<std::string> rooms;
        std::string firstRoom;
        SourcePlace firstPlace;
        std::map<std::pair<int, int>, RoomsOfTileSize> roomsByTileSize;
    };
    std::vector<std::string> sheetOrder;
    std::map<std::string, Users> users;
    for (const std::string& path : rooms.order) {
        for (const SheetUse& use : rooms.at(path).sheets) {
            // Tested before any operator[] on `users`, which would create the record. `sheetOrder`
            // keeps the order of first use, which the sorted map would lose.
            if (!users.count(use.path)) {
                sheetOrder.push_back(use.path);
                users[use.path].firstRoom = path;
                users[use.path].firstPlace = use.firstPlace;
            }
            Users& sheet = users[use.path];
            sheet.layers += use.layers;
            sheet.rooms.push_back(path);
            RoomsOfTileSize& sameSize = sheet.roomsByTileSize[{use.tileWidth, use.tileHeight}];
            // An empty list is the sign of the first room with this tile size, so the place has to
            // be stored before the room is added.
            if (sameSize.rooms.empty()) sameSize.firstPlace = use.firstPlace;
            sameSize.rooms.push_back(path);
        }
    }
    for (const std::string& path : sheetOrder) {
        const Users& sheet = users[path];
        const SheetSize& size = probe.probe(path);
        if (!size.readable) {
            addAt(report.findings, Severity::Error, sheet.firstRoom, sheet.firstPlace, "",
                  "sprite sheet \"" + path + "\" cannot be read (" + size.problem +
                      "): " + std::to_string(sheet.layers) + (sheet.layers == 1 ? " layer" : " layers") + " in " +
                      roomCount(sheet.rooms) + (sheet.layers == 1 ? " shows" : " show") + " the missing image" +
                      didYouMean(path, size.problem));
            // An unreadable sheet has no size to divide, so the tile size check is left out for
            // it.
            continue;
        }
        for (const auto& [tileSize, sameSize] : sheet.roomsByTileSize) {
            // Both directions must divide evenly: a 128 × 96 sheet fits 32 × 32 tiles, but with 48
            // × 48 tiles 128 leaves 32 over and the sheet is told. Each tile size that does not
            // fit gets a finding of its own.
            if (size.width % tileSize.first == 0 && size.height % tileSize.second == 0) continue;
            addAt(report.findings, Severity::Error, sameSize.rooms.front(), sameSize.firstPlace, "",
                  "sprite sheet \"" + path + "\" is " + pixels(size.width, size.height) +
                      " pixels, not a whole number of the " + pixels(tileSize.first, tileSize.second) + " tiles of " +
                      roomCount(sameSize.rooms));
        }
    }
}

// Rooms are placed by their own pixel size, so every room must have the size most of them have.
void checkPixelSizes(ConfigReport& report, const RoomFiles& rooms) {
    std::vector<std::pair<std::pair<int, int>, int>> sizes;  // in order of first appearance
    for (const std::string& path : rooms.order) {
        const RoomFileReport& room = rooms.at(path);
        // A room of unknown size neither counts towards the common size nor is told below. The
        // error room takes part like any other when it is in the list.
        if (!room.hasPixelSize) continue;
        const std::pair<int, int> size{room.pixelWidth, room.pixelHeight};
        auto known = std::find_if(sizes.begin(), sizes.end(), [&](const auto& item) { return item.first == size; });
        if (known == sizes.end()) {
            sizes.emplace_back(size, 1);
        } else {
            ++known->second;
        }
    }
    // Covers both no known size and a single shared one, and so guarantees that the search below
    // finds an element.
    if (sizes.size() < 2) return;
    // max_element returns the first of equal counts, so with two sizes of one room each the size
    // listed first is taken as the common one and the other room is told.
    const auto common =
        std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto [width, height] = common->first;
    for (const std::string& path : rooms.order) {
        const RoomFileReport& room = rooms.at(path);
        if (!room.hasPixelSize || (room.pixelWidth == width && room.pixelHeight == height)) continue;
        addAt(report.findings, Severity::Error, path, room.sizePlace, "\"size\"",
              "the room is " + pixels(room.pixelWidth, room.pixelHeight) + " pixels where " +
                  std::to_string(common->second) + " of the rooms are " + pixels(width, height) +
                  ": rooms are placed by their own size, so they overlap or leave gaps");
    }
}

// Reads each listed file once, then runs the checks that compare files with one another. Those
// look files up in `rooms`, so they can start only when every report has been merged into it.
void checkRoomFiles(const SourceDocument& source, ConfigReport& report, const std::vector<RoomUse>& uses,
                    bool withFallback, WorkCrew& crew) {
    RoomFiles rooms;
    std::unordered_set<std::string> ordered;
    for (const RoomUse& use : uses) {
        // Paths are compared as text: two entries with the same string share one check, while two
        // spellings of one file count as two files.
        if (ordered.insert(use.path).second) rooms.order.push_back(use.path);
    }
    if (withFallback && ordered.insert(kErrorRoomPath).second) rooms.order.push_back(kErrorRoomPath);
    SheetProbe sheets;
    // Each file on its own, on the crew; their findings then in the order the files are listed.
    std::vector<RoomFileReport> checked(rooms.order.size());
    {
        // Each call writes only its own element of `checked`, which already has its full size, so
        // the results need no lock. The inner block ends the shared wrapper before `sheets` is
        // used directly again.
        SharedSheetProbe shared(sheets);
        crew.parallelFor(checked.size(), [&](std::size_t i) { checked[i] = checkRoomFile(rooms.order[i], shared); });
    }
    for (std::size_t i = 0; i < checked.size(); ++i) {
        RoomFileReport& room = checked[i];
        // The findings are copied out before the report is moved into the map on the next line;
        // after that move `room` must not be read.
        report.findings.insert(report.findings.end(), room.findings.begin(), room.findings.end());
        rooms.reports.emplace(rooms.order[i], std::move(room));
    }
    std::array<std::array<bool, kMaskCount>, kRoomKindCount> loads{};
    for (const RoomUse& use : uses) {
        bool& loaded = loads[kindIndex(use.kind)][use.mask];
        loaded = loaded || rooms.at(use.path).loaded;
    }
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        for (int mask = 0; mask < kMaskCount; ++mask) {
            CoverageCell& cell = report.coverage[kind][mask];
            // Broken means that there are entries but none of their files loads. With three
            // entries of which one loads the cell is not broken, and a cell without entries is not
            // broken either but simply empty.
            cell.broken = cell.entries > 0 && !loads[kind][mask];
        }
    }
    checkOpened(source, report, uses, rooms);
    checkDoors(source, report, uses, rooms);
    checkDoorSpans(report, uses, rooms);
    checkPixelSizes(report, rooms);
    checkSheets(report, rooms, sheets);
    // Every sheet that cannot be read shows this image instead.
    const std::string missingImage = kMissingTexturePath;
    // Checked on each run, even when every sheet could be read.
    if (!sheets.probe(missingImage).readable) {
        addError(report.findings, missingImage,
                 "the missing image cannot be read (" + sheets.probe(missingImage).problem +
                     "), so sheets that cannot be read show nothing");
    }
    report.roomFiles = static_cast<int>(rooms.order.size());
    // Taken after the last probe, so that the count and the paths cover sheets probed at any point
    // above.
    report.sheets = static_cast<int>(sheets.sheetsProbed());
    report.filesRead.insert(report.filesRead.end(), rooms.order.begin(), rooms.order.end());
    const std::vector<std::string> sheetPaths = sheets.paths();
    report.filesRead.insert(report.filesRead.end(), sheetPaths.begin(), sheetPaths.end());
}

}  // namespace

int ConfigReport::count(Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [&](const Finding& finding) { return finding.severity == severity; }));
}

// An unreadable configuration gives 2 although its error is among the findings as well, so this
// test comes first. Warnings alone leave the status at 0.
int ConfigReport::exitStatus() const {
    if (!readable) return 2;
    return count(Severity::Error) > 0 ? 1 : 0;
}

// For each grid size and each neighbourhood a cell can have in it, marks every set of doors that
// leads only to neighbours. With both bounds at 2, each cell has one horizontal and one vertical
// neighbour, so single doors and corner pairs are marked, but never two opposite doors or three.
MaskTable askedMasks(const std::optional<SizeBounds>& bounds) {
    MaskTable asked{};
    // A 3 × 3 grid has a cell of every kind of neighbourhood.
    const SizeBounds range = bounds ? *bounds : SizeBounds{3, 3};
    for (int width = range.minSize; width <= range.maxSize; ++width) {
        for (int height = range.minSize; height <= range.maxSize; ++height) {
            // A single cell has no neighbour for a door to lead to.
            if (width * height < 2) continue;
            for (const auto& [left, right] : neighbourClasses(width)) {
                for (const auto& [up, down] : neighbourClasses(height)) {
                    const int neighbours = exitMask(Exits{up, right, down, left});
                    // 15 means neighbours on all four sides. Start rooms are marked for border
                    // cells only, so they are never asked for mask 15: on a 3 × 3 grid they can
                    // get 14 masks, while middle and end rooms can get 15.
                    const bool onBorder = neighbours != 15;
                    for (int mask = 1; mask < kMaskCount; ++mask) {
                        // Drops masks with a door where there is no neighbour. With neighbours 6,
                        // mask 2 stays, but mask 3 has bit 1 left over and is skipped.
                        if ((mask & ~neighbours) != 0) continue;
                        if (onBorder) asked[kindIndex(RoomKind::Start)][mask] = true;
                        // Two cells make only a start and an end room.
                        if (width * height > 2) asked[kindIndex(RoomKind::Middle)][mask] = true;
                        asked[kindIndex(RoomKind::End)][mask] = true;
                    }
                }
            }
        }
    }
    return asked;
}

// A configuration key settles the matter first, so a document that has one is checked as a
// configuration even if it otherwise resembles a room file.
bool isRoomDocument(const json& document) {
    const bool hasConfigKeys =
        document.is_object() && std::any_of(std::begin(kConfigKeys), std::end(kConfigKeys),
                                            [&](const char* key) { return document.contains(key); });
    return !hasConfigKeys && looksLikeRoomFile(document);
}

ConfigReport checkConfiguration(const std::string& path) {
    // A crew with no extra threads, so the room files are read on the calling thread.
    WorkCrew callerOnly(0);
    return checkConfiguration(path, callerOnly);
}

ConfigReport checkConfiguration(const std::string& path, WorkCrew& crew) {
    return checkConfiguration(path, readConfigurationDocument(path), crew);
}

// Takes a document that has already been read. Each early return leaves `readable` unset, which
// exitStatus turns into 2; the tests go from opening to syntax to type because each needs the one
// before it to have passed.
ConfigReport checkConfiguration(const std::string& path, const SourceDocument& source, WorkCrew& crew) {
    ConfigReport report;
    report.path = path;
    report.filesRead.push_back(path);
    if (source.openProblem) {
        addError(report.findings, path, "the configuration file " + *source.openProblem);
        return report;
    }
    if (source.syntaxError) {
        addAt(report.findings, Severity::Error, path, source.syntaxPlace, "",
              "the configuration is not JSON: " + *source.syntaxError);
        return report;
    }
    const json& document = source.value;
    // The steps below look keys up directly and need an object.
    if (!document.is_object()) {
        source.add(report.findings, Severity::Error, JsonPath(),
                   "the configuration must be a JSON object, not " + describeValue(document));
        return report;
    }
    if (isRoomDocument(document)) {
        source.add(report.findings, Severity::Error, JsonPath(),
                   "this is a room file, not a dungeon configuration: check a configuration whose room lists "
                   "name it");
        report.isRoomFile = true;
        return report;
    }
    report.readable = true;
    // Added only once the document is accepted, and ahead of the findings of the checks that
    // follow.
    report.findings.insert(report.findings.end(), source.notes.begin(), source.notes.end());
    // One list that is not null is enough to choose the room lists over the catalogue; all three
    // keys then go through readTables.
    const bool hasLists = std::any_of(std::begin(kRoomListKeys), std::end(kRoomListKeys),
                                      [&](const char* key) { return !jsonRead::member(document, key).is_null(); });
    report.mode = hasLists ? RoomSource::Tables : RoomSource::Catalogue;

    KeyTally keys(kConfigKeys);
    keys.add(document, JsonPath());
    keys.report(report.findings, source, "the top level", "objects");
    checkSizeKeys(source, report);
    // Must come after checkSizeKeys, which sets the bounds, and before both branches below, whose
    // checks read `asked`.
    const MaskTable asked = askedMasks(report.bounds);
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        for (int mask = 0; mask < kMaskCount; ++mask) report.coverage[kind][mask].asked = asked[kind][mask];
    }

    if (report.mode == RoomSource::Tables) {
        const std::vector<RoomUse> uses = readTables(source, report);
        // Needs the entry counts and weights that readTables has just filled in.
        const bool fallsBack = checkTableCoverage(source, report, uses);
        checkRoomFiles(source, report, uses, fallsBack, crew);
    } else {
        // No fallback is needed, as the catalogue has a file for each mask but 0, and 0 is never
        // asked for. catalogueUses fills the coverage while the arguments are evaluated, so before
        // checkRoomFiles begins.
        checkRoomFiles(source, report, catalogueUses(report), false, crew);
    }
    return report;
}
