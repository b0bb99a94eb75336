#include "check/scaffold.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "check/roomFileCheck.h"
#include "check/sheetProbe.h"
#include "core/dataPaths.h"
#include "core/fileWrite.h"
#include "core/folders.h"
#include "core/jsonRead.h"
#include "core/printable.h"
#include "core/toolOutput.h"
#include "dungeon/doors.h"
#include "dungeon/matrixCase.h"
#include "dungeon/roomTables.h"
#include "tilemap/mapFile.h"

using nlohmann::json;

// --- Door letters ---

DoorLetters readDoorLetters(const std::string& letters) {
    DoorLetters result;
    for (const char letter : letters) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        const std::optional<Side> side = sideOfLetter(upper);
        if (!side) {
            result.problem = "--doors takes the letters U, R, D and L (up, right, down, left), not \"" +
                             printable(std::string(1, letter)) + "\"";
            return result;
        }
        if (hasDoor(result.mask, *side)) {
            result.problem = "--doors names " + std::string(1, upper) + " twice";
            return result;
        }
        Exits doors = exitsOf(result.mask);
        doors[*side] = true;
        result.mask = exitMask(doors);
    }
    if (result.mask == 0) result.problem = "--doors needs at least one of U, R, D and L: every room has a door";
    return result;
}

// --- The room file ---

RoomSheets shippedSheets() {
    const std::string root = kSheetFolder;
    RoomSheets sheets;
    sheets.floor = root + "floor/Flagstone.png";
    sheets.walls = {root + "wall/WallTop.png", root + "wall/WallRight.png", root + "wall/WallBottom.png",
                    root + "wall/WallLeft.png"};
    sheets.corners = {root + "wall/CornerTopLeft.png", root + "wall/CornerTopRight.png",
                      root + "wall/CornerBottomRight.png", root + "wall/CornerBottomLeft.png"};
    sheets.doors = {root + "door/DoorTop.png", root + "door/DoorRight.png", root + "door/DoorBottom.png",
                    root + "door/DoorLeft.png"};
    // The posts frame a door: the tile before a top or bottom door shows the post's right edge.
    const std::string acrossBefore = root + "door/PostRightEdge.png";
    const std::string acrossAfter = root + "door/PostLeftEdge.png";
    const std::string downBefore = root + "door/PostBottomEdge.png";
    const std::string downAfter = root + "door/PostTopEdge.png";
    sheets.postsBefore = {acrossBefore, downBefore, acrossBefore, downBefore};
    sheets.postsAfter = {acrossAfter, downAfter, acrossAfter, downAfter};
    return sheets;
}

namespace {

struct TilePlan {
    std::vector<std::string> sprites;
    int exit = -1;
};

// The side whose wall holds the tile, or none for a corner or the floor.
std::optional<Side> wallSide(const RoomPlan& plan, int column, int row) {
    const bool top = row == 0;
    const bool bottom = row == plan.height - 1;
    const bool left = column == 0;
    const bool right = column == plan.width - 1;
    if ((top || bottom) && (left || right)) return std::nullopt;
    if (top) return Side::Up;
    if (bottom) return Side::Down;
    if (left) return Side::Left;
    if (right) return Side::Right;
    return std::nullopt;
}

int cornerOf(int column, int row) {
    if (row == 0) return column == 0 ? 0 : 1;
    return column == 0 ? 3 : 2;
}

TilePlan tileOf(const RoomPlan& plan, int column, int row) {
    const bool border = row == 0 || column == 0 || row == plan.height - 1 || column == plan.width - 1;
    if (!border) return TilePlan{{plan.sheets.floor}, -1};
    const std::optional<Side> side = wallSide(plan, column, row);
    if (!side) return TilePlan{{plan.sheets.corners[static_cast<std::size_t>(cornerOf(column, row))]}, -1};
    const std::size_t at = sideIndex(*side);
    const int along = runsAlongWidth(*side) ? column : row;
    TilePlan tile{{plan.sheets.walls[at]}, -1};
    if (const std::optional<DoorRun>& door = plan.doors[at]) {
        if (along >= door->first && along <= door->last) return TilePlan{{plan.sheets.doors[at]}, sideNumber(*side)};
        if (along == door->first - 1 && !plan.sheets.postsBefore[at].empty())
            tile.sprites.push_back(plan.sheets.postsBefore[at]);
        if (along == door->last + 1 && !plan.sheets.postsAfter[at].empty())
            tile.sprites.push_back(plan.sheets.postsAfter[at]);
    }
    return tile;
}

}  // namespace

std::string roomText(const RoomPlan& plan) {
    // Every tile is written, in column order: a gap would take the next entry's "exit".
    std::ostringstream out;
    out << "{\n  \"size\": [" << plan.width << ", " << plan.height << "],\n  \"sizeTile\": [" << plan.tileWidth << ", "
        << plan.tileHeight << "],\n  \"defaultTexture\": " << json(plan.sheets.floor).dump() << ",\n  \"rows\": [\n";
    for (int row = 0; row < plan.height; ++row) {
        out << "    [\n";
        for (int column = 0; column < plan.width; ++column) {
            const TilePlan tile = tileOf(plan, column, row);
            out << "      {\"tile\": " << column << ", \"sprites\": " << json(tile.sprites).dump();
            if (tile.exit >= 0) out << ", \"properties\": {\"exit\": " << tile.exit << "}";
            out << "}" << (column + 1 < plan.width ? ",\n" : "\n");
        }
        out << "    ]" << (row + 1 < plan.height ? "," : "") << "\n";
    }
    out << "  ]\n}\n";
    return out.str();
}

// --- What a new room takes after ---

namespace {

// A room's grid: tiles across and down, pixels of a tile.
struct RoomGrid {
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    auto operator<=>(const RoomGrid&) const = default;
};

RoomGrid gridOf(const RoomPlan& plan) { return RoomGrid{plan.width, plan.height, plan.tileWidth, plan.tileHeight}; }

struct RoomHeader {
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;
};

// The header and every tile of a room the checker found loadable.
struct ReadRoom {
    RoomHeader header;
    json document;
    std::vector<std::vector<mapFile::TileFields>> rows;  // their layer paths point into the document
};

ReadRoom readRoom(const std::string& path) {
    ReadRoom room;
    room.document = jsonRead::readFile(path, mapFile::kMaxRoomFileBytes, "a room file");
    RoomHeader& header = room.header;
    mapFile::readHeader(room.document, header.width, header.height, header.tileWidth, header.tileHeight,
                        header.defaultTexture);
    const int width = header.width;
    mapFile::readRowsOf<mapFile::TileFields>(
        room.document, width,
        [&](const json& entry, bool isDefault, int column, int row) {
            return mapFile::readTileFields(entry, isDefault, column, row, width);
        },
        room.rows);
    return room;
}

// The first error the checker finds in a room, or "" when it finds none.
std::string firstError(const RoomFileReport& report) {
    for (const Finding& finding : report.findings) {
        if (finding.severity == Severity::Error) return finding.message;
    }
    return report.openProblem ? *report.openProblem : "";
}

// What the rooms of the configurations share: the grid most of them have, and per side the door
// run most rooms of that grid with a door there have.
struct CommonRooms {
    std::optional<RoomGrid> grid;
    std::array<std::optional<DoorRun>, kSideCount> doors;  // by side
};

template <typename Key>
std::optional<Key> mostCommon(const std::vector<Key>& keys) {
    std::map<Key, int> counts;
    std::optional<Key> best;
    int bestCount = 0;
    for (const Key& key : keys) {  // the first seen wins a tie
        if (++counts[key] > bestCount) {
            bestCount = counts[key];
            best = key;
        }
    }
    return best;
}

CommonRooms commonRooms(const std::vector<std::string>& configs) {
    std::vector<RoomGrid> grids;
    std::vector<std::pair<RoomGrid, std::array<std::optional<DoorRun>, kSideCount>>> doorsByRoom;
    std::set<std::string> seen;
    SheetProbe sheets;
    for (const std::string& config : configs) {
        const ConfigReport report = checkConfiguration(config);
        for (const ListedRoom& listed : report.rooms) {
            if (!seen.insert(listed.path).second) continue;
            const RoomFileReport checked = checkRoomFile(listed.path, sheets);
            if (!checked.loaded) continue;
            try {
                const RoomHeader header = readRoom(listed.path).header;
                const RoomGrid grid{header.width, header.height, header.tileWidth, header.tileHeight};
                grids.push_back(grid);
                std::array<std::optional<DoorRun>, kSideCount> doors;
                for (const Side side : kSides) {
                    if (!checked.doors[side]) continue;
                    const DoorSpan& span = checked.doorSpans[sideIndex(side)];
                    doors[sideIndex(side)] = DoorRun{span.firstTile, span.lastTile};
                }
                doorsByRoom.emplace_back(grid, doors);
            } catch (const std::exception&) {
                // The checker loads it, so it reads; a room that changes meanwhile teaches nothing.
            }
        }
    }
    CommonRooms common;
    common.grid = mostCommon(grids);
    if (!common.grid) return common;
    for (const Side side : kSides) {
        std::vector<DoorRun> runs;
        for (const auto& [grid, doors] : doorsByRoom) {
            const std::optional<DoorRun>& door = doors[sideIndex(side)];
            if (grid == *common.grid && door) runs.push_back(*door);
        }
        common.doors[sideIndex(side)] = mostCommon(runs);
    }
    return common;
}

// A door in the middle of a wall of `tiles` tiles between its corners: two tiles wide on a wall of
// an even number of tiles, three on an odd one (columns 9–10 of 20, rows 6–8 of 15).
DoorRun middleRun(int tiles) {
    const int length = std::min(tiles - 2, tiles % 2 == 0 ? 2 : 3);
    const int first = (tiles - length) / 2;
    return DoorRun{first, first + std::max(length, 1) - 1};
}

// The sheet most of the given tiles show as their first layer, or `fallback`.
std::string mostShown(const std::vector<const mapFile::TileFields*>& tiles, const std::string& defaultTexture,
                      const std::string& fallback) {
    std::vector<std::string> sheets;
    for (const mapFile::TileFields* tile : tiles) {
        if (tile->layerCount > 0) sheets.push_back(tile->layerPath(0, defaultTexture));
    }
    return mostCommon(sheets).value_or(fallback);
}

// The plan of a room like `room`: its grid, the sheets of its walls, corners, floor and doors, its
// door runs, and the posts beside them.
RoomPlan planLike(const ReadRoom& room, const RoomFileReport& checked) {
    RoomPlan plan;
    const RoomHeader& header = room.header;
    plan.width = header.width;
    plan.height = header.height;
    plan.tileWidth = header.tileWidth;
    plan.tileHeight = header.tileHeight;
    const RoomSheets shipped = shippedSheets();
    const auto at = [&](int column, int row) -> const mapFile::TileFields* {
        if (row < 0 || row >= static_cast<int>(room.rows.size())) return nullptr;
        const auto& tiles = room.rows[static_cast<std::size_t>(row)];
        const auto found = std::find_if(tiles.begin(), tiles.end(),
                                        [&](const mapFile::TileFields& tile) { return tile.column == column; });
        return found == tiles.end() ? nullptr : &*found;
    };
    const std::string& floorFallback = header.defaultTexture.empty() ? shipped.floor : header.defaultTexture;
    std::vector<const mapFile::TileFields*> inside;
    std::array<std::vector<const mapFile::TileFields*>, kSideCount> walls;  // by side
    std::array<std::vector<const mapFile::TileFields*>, kSideCount> doors;
    for (int row = 0; row < plan.height; ++row) {
        for (int column = 0; column < plan.width; ++column) {
            const mapFile::TileFields* tile = at(column, row);
            if (tile == nullptr) continue;
            const std::optional<Side> side = wallSide(plan, column, row);
            const bool border = row == 0 || column == 0 || row == plan.height - 1 || column == plan.width - 1;
            if (!border) {
                inside.push_back(tile);
            } else if (side) {
                (sideOfNumber(tile->exit) == side ? doors : walls)[sideIndex(*side)].push_back(tile);
            }
        }
    }
    plan.sheets.floor = mostShown(inside, header.defaultTexture, floorFallback);
    // Corners in the order of RoomSheets::corners.
    const int cornerColumns[] = {0, plan.width - 1, plan.width - 1, 0};
    const int cornerRows[] = {0, 0, plan.height - 1, plan.height - 1};
    for (std::size_t corner = 0; corner < 4; ++corner) {
        const mapFile::TileFields* tile = at(cornerColumns[corner], cornerRows[corner]);
        plan.sheets.corners[corner] = tile != nullptr && tile->layerCount > 0
                                          ? tile->layerPath(0, header.defaultTexture)
                                          : shipped.corners[corner];
    }
    for (const Side side : kSides) {
        const std::size_t index = sideIndex(side);
        plan.sheets.walls[index] = mostShown(walls[index], header.defaultTexture, shipped.walls[index]);
        plan.sheets.doors[index] = mostShown(doors[index], header.defaultTexture, shipped.doors[index]);
        if (!checked.doors[side]) continue;
        const DoorSpan& span = checked.doorSpans[index];
        plan.doors[index] = DoorRun{span.firstTile, span.lastTile};
        // A second layer on the wall tile before or after the door is its post.
        const auto post = [&](int along) -> std::string {
            const mapFile::TileFields* tile = runsAlongWidth(side) ? at(along, side == Side::Up ? 0 : plan.height - 1)
                                                                   : at(side == Side::Left ? 0 : plan.width - 1, along);
            return tile != nullptr && tile->layerCount > 1 ? tile->layerPath(1, header.defaultTexture) : "";
        };
        plan.sheets.postsBefore[index] = post(span.firstTile - 1);
        plan.sheets.postsAfter[index] = post(span.lastTile + 1);
    }
    // A side with no door takes its posts from the facing side's.
    for (const Side side : kSides) {
        const std::size_t index = sideIndex(side);
        const std::size_t facing = sideIndex(oppositeSide(side));
        if (plan.doors[index]) continue;
        plan.sheets.postsBefore[index] = plan.sheets.postsBefore[facing];
        plan.sheets.postsAfter[index] = plan.sheets.postsAfter[facing];
    }
    return plan;
}

// Where a room takes its door on a side: the like room's, the one most rooms of its grid have, or
// the middle of the wall; a run that does not fit between the corners, the middle.
DoorRun doorRunFor(Side side, const RoomPlan& plan, const std::optional<DoorRun>& own, const CommonRooms& common) {
    const int tiles = runsAlongWidth(side) ? plan.width : plan.height;
    std::optional<DoorRun> run = own;
    if (!run && common.grid == gridOf(plan)) run = common.doors[sideIndex(side)];
    if (!run || run->first < 1 || run->last > tiles - 2 || run->first > run->last) run = middleRun(tiles);
    return *run;
}

std::string runText(Side side, const DoorRun& run) {
    const std::string unit = runsAlongWidth(side) ? "column" : "row";
    return run.first == run.last ? unit + " " + std::to_string(run.first)
                                 : unit + "s " + std::to_string(run.first) + "–" + std::to_string(run.last);
}

// The path as a configuration should name it: relative to the data root (the working directory)
// when it lies below it.
std::string dataPath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed).lexically_normal();
    const std::filesystem::path root = std::filesystem::current_path(failed);
    if (failed) return path;
    const std::filesystem::path relative = absolute.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return path;
    return relative.string();
}

std::string alreadyThere(const std::string& path) {
    return path + " already exists: give another path, or --force to replace it";
}

// Checks that the game loads the room, then writes it at `path` whole or not at all: over a file
// there with `replace`, else only where no file is (never over one). The problem, or "".
std::string writeRoomFile(const std::string& path, const std::string& text, bool replace) {
    SheetProbe sheets;
    const RoomFileReport checked = checkRoomText(path, text, sheets);
    if (!checked.loaded) return "the room would not load, so it is not written: " + firstError(checked);
    const fileWrite::Output room{path, text, fileWrite::AtLink::Replace,
                                 replace ? fileWrite::IfThere::Replace : fileWrite::IfThere::Keep};
    if (const std::optional<fileWrite::Failure> failure = fileWrite::writeFiles({room})) {
        if (failure->error == EEXIST && !replace) return alreadyThere(path);
        return "cannot write " + path + ": " + failure->reason;
    }
    return "";
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code failed;
    return std::filesystem::equivalent(a, b, failed) && !failed;
}

}  // namespace

int writeNewRoom(const NewRoomRequest& request, std::ostream& out, std::ostream& err, const std::string& program) {
    const auto refuse = [&](const std::string& problem) {
        err << printable(program) << ": " << printable(problem) << "\n";
        return 2;
    };
    std::error_code failed;
    if (std::filesystem::is_directory(request.path, failed))
        return refuse(request.path + " is a folder: name the room file to write");
    if (request.like && sameFile(*request.like, request.path))
        return refuse(request.path + " is the room --like takes after: write the new room to another path");
    // Told before the work; the write itself never replaces a file either.
    const std::filesystem::file_type there = std::filesystem::symlink_status(request.path, failed).type();
    if (!request.force && there != std::filesystem::file_type::not_found && there != std::filesystem::file_type::none)
        return refuse(alreadyThere(request.path));
    std::vector<std::string> configs = request.configs;
    if (configs.empty()) configs = {kMainConfigPath, kFixedConfigPath};
    const CommonRooms common = commonRooms(configs);
    RoomPlan plan;
    plan.sheets = shippedSheets();
    std::array<std::optional<DoorRun>, kSideCount> own;
    if (request.like) {
        SheetProbe sheets;
        const RoomFileReport checked = checkRoomFile(*request.like, sheets);
        if (!checked.loaded)
            return refuse("--like " + *request.like + ": the room cannot be read: " + firstError(checked));
        try {
            plan = planLike(readRoom(*request.like), checked);
        } catch (const std::exception& error) {
            return refuse("--like " + *request.like + ": the room cannot be read: " + error.what());
        }
        own = plan.doors;
    } else if (common.grid) {
        plan.width = common.grid->width;
        plan.height = common.grid->height;
        plan.tileWidth = common.grid->tileWidth;
        plan.tileHeight = common.grid->tileHeight;
    }
    if (plan.width < 3 || plan.height < 3)
        return refuse("the room would be " + std::to_string(plan.width) + " × " + std::to_string(plan.height) +
                      " tiles: a room with walls and doors needs 3 × 3 at least");
    plan.doors = {};
    for (const Side side : kSides) {
        if (hasDoor(request.mask, side))
            plan.doors[sideIndex(side)] = doorRunFor(side, plan, own[sideIndex(side)], common);
    }
    // The folders of a new room are made as `mkdir -p` makes them, and taken back if it is not written.
    const MadeFolders folders = makeFoldersFor(request.path);
    if (!folders.problem.empty()) return refuse(folders.problem);
    if (const std::string problem = writeRoomFile(request.path, roomText(plan), request.force); !problem.empty()) {
        removeMadeFolders(folders);
        return refuse(problem);
    }
    for (const std::string& folder : folders.made) out << "[NEW ROOM] made the folder " << printable(folder) << "\n";

    const std::string listed = dataPath(request.path);
    out << "[NEW ROOM] wrote " << printable(request.path) << ": " << plan.width << " × " << plan.height << " tiles of "
        << plan.tileWidth << " × " << plan.tileHeight << " pixels, doors ";
    bool first = true;
    for (const Side side : kSides) {
        const std::optional<DoorRun>& run = plan.doors[sideIndex(side)];
        if (!run) continue;
        out << (first ? "" : ", ") << sideName(side) << " (" << runText(side, *run) << ")";
        first = false;
    }
    nlohmann::ordered_json entry{{"path", listed}, {"exits", exitNumbers(request.mask)}, {"rarety", 1}};
    out << "\n";
    // Sheets of another data root may lack the shipped ones: the room is written, its layers warned of.
    std::set<std::string> sheetsUsed{plan.sheets.floor};
    for (int row = 0; row < plan.height; ++row) {
        for (int column = 0; column < plan.width; ++column) {
            for (const std::string& sheet : tileOf(plan, column, row).sprites) sheetsUsed.insert(sheet);
        }
    }
    SheetProbe probe;
    for (const std::string& sheet : sheetsUsed) {
        const SheetSize& size = probe.probe(sheet);
        if (!size.readable)
            out << "[NEW ROOM] warning: sprite sheet \"" << printable(sheet) << "\" cannot be read ("
                << printable(size.problem) << "): the layers that name it show the missing image\n";
    }
    out << "[NEW ROOM] list it in a configuration's \"startRooms\", \"middleRooms\" or \"endRooms\": "
        << printable(entry.dump()) << "\n[NEW ROOM] then " << printable(program)
        << " CONFIG checks it beside the rooms it can meet\n";
    return 0;
}

// --- Coverage ---

namespace {

// A path as a command names it from any folder: absolute, since the installed tools run in the data
// folder and take relative paths from the folder they are called from.
std::string commandPath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    return failed ? path : absolute.lexically_normal().string();
}

// A word the shell reads as it is, or the word in single quotes; a word that would not print as it
// is (a newline, an escape, bytes that are no UTF-8) in the shells' $'...' quotes, each such byte
// written as \xHH, so that the command printed is the command to paste.
std::string shellWord(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::string_view("_./-+=:,@").find(c) != std::string_view::npos;
    });
    if (plain) return word;
    if (printable(word) != word) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string quoted = "$'";
        for (const char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\\' || c == '\'') {
                quoted += '\\';
                quoted += c;
            } else if (byte < 0x20 || byte >= 0x7f) {
                quoted += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
            } else {
                quoted += c;
            }
        }
        return quoted + "'";
    }
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string capitalised(std::string word) {
    if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

// A room file of the kind and doors in the folder the configuration's rooms of that kind (else any
// of its rooms, else the configuration itself) mostly lie in, named by its kind and door letters and
// not yet taken.
std::string newRoomPath(const ConfigReport& report, int kind, int mask) {
    std::vector<std::string> ofKind;
    std::vector<std::string> ofAny;
    for (const ListedRoom& listed : report.rooms) {
        const std::string folder = std::filesystem::path(listed.path).parent_path().string();
        ofAny.push_back(folder);
        if (listed.kind == kind) ofKind.push_back(folder);
    }
    const std::string folder = mostCommon(ofKind).value_or(
        mostCommon(ofAny).value_or(std::filesystem::path(report.path).parent_path().string()));
    const std::string name = capitalised(kRoomKindNames[kind]);
    for (int number = 1;; ++number) {
        const std::string stem = number == 1 ? name : name + std::to_string(number);
        const std::filesystem::path path = std::filesystem::path(folder) / (stem + "_" + doorLetters(mask) + ".json");
        std::error_code failed;
        if (!std::filesystem::exists(path, failed)) return path.string();
    }
}

// The first room of the kind (else of any kind) that loads, for the new room to take after.
std::optional<std::string> roomToTakeAfter(const ConfigReport& report, int kind, SheetProbe& sheets) {
    for (const bool sameKind : {true, false}) {
        for (const ListedRoom& listed : report.rooms) {
            if (sameKind && listed.kind != kind) continue;
            if (checkRoomFile(listed.path, sheets).loaded) return listed.path;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<CoverageGap> coverageGaps(const ConfigReport& report, const std::string& program) {
    std::vector<CoverageGap> gaps;
    if (!report.readable || report.mode != RoomSource::Tables) return gaps;
    SheetProbe sheets;
    std::map<int, std::optional<std::string>> likeOfKind;
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        for (int mask = 1; mask < kMaskCount; ++mask) {
            const CoverageCell& cell = report.coverage[kind][mask];
            if (!cell.asked || cell.entries > 0) continue;
            if (!likeOfKind.count(kind)) likeOfKind[kind] = roomToTakeAfter(report, kind, sheets);
            std::string command = program + " --new-room " + shellWord(commandPath(newRoomPath(report, kind, mask))) +
                                  " --doors " + doorLetters(mask);
            if (likeOfKind[kind]) command.append(" --like ").append(shellWord(commandPath(*likeOfKind[kind])));
            command.append(" ").append(shellWord(commandPath(report.path)));
            gaps.push_back(CoverageGap{kind, mask, command});
        }
    }
    return gaps;
}

int printCoverageGaps(const std::string& configPath, bool asJson, std::ostream& out, const std::string& program) {
    const ConfigReport report = checkConfiguration(configPath);
    const std::vector<CoverageGap> gaps = coverageGaps(report, program);
    const int status = !report.readable ? 2 : gaps.empty() ? 0 : 1;
    std::string problem;
    if (report.isRoomFile) {
        problem = "a room file, not a configuration";
    } else if (!report.readable) {
        problem = report.findings.empty() ? "cannot be read" : report.findings.front().message;
    }
    if (asJson) {
        json item{{"path", configPath}, {"readable", report.readable}, {"missing", json::array()}};
        if (!problem.empty()) item["problem"] = problem;
        for (const CoverageGap& gap : gaps) {
            item["missing"].push_back({{"kind", kRoomKindNames[gap.kind]},
                                       {"mask", gap.mask},
                                       {"doors", doorLetters(gap.mask)},
                                       {"command", gap.command}});
        }
        out << json{{"coverage", item}}.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
        return status;
    }
    out << "[COVERAGE] " << printable(configPath) << ": ";
    if (!problem.empty()) {
        out << printable(problem) << "\n";
        return status;
    }
    if (report.mode == RoomSource::Catalogue) {
        out << "read as cairnholt_fixed reads it: the fixed catalogue gives a room to every kind and door mask\n";
        return status;
    }
    if (gaps.empty()) {
        out << "every room kind and door mask a dungeon asks for has a room\n";
        return status;
    }
    out << gaps.size() << (gaps.size() == 1 ? " room kind and door mask" : " room kinds and door masks")
        << " a dungeon asks for " << (gaps.size() == 1 ? "has" : "have") << " no room yet; each command writes one:\n";
    for (const CoverageGap& gap : gaps) {
        std::string kind = kRoomKindNames[gap.kind];
        kind.resize(7, ' ');
        std::string mask = "mask " + std::to_string(gap.mask);
        mask.resize(8, ' ');
        out << "  " << kind << doorColumns(gap.mask) << "  " << mask << printable(gap.command) << "\n";
    }
    out << "[COVERAGE] then list each new room in " << printable(configPath) << " with the entry it prints\n";
    return status;
}
