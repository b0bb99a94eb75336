#include "check/configCheck.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "check/keyCheck.h"
#include "check/roomFileCheck.h"
#include "check/sheetProbe.h"
#include "core/jsonRead.h"
#include "dungeon/matrixCase.h"
#include "dungeon/roomTables.h"
#include "core/dataPaths.h"
#include "dungeon/doors.h"
#include "dungeon/roomSource.h"

using nlohmann::json;

namespace {

constexpr const char* kSizeKeys[] = {"minSize", "maxSize"};
constexpr const char* kConfigKeys[] = {"minSize", "maxSize", "startRooms", "middleRooms", "endRooms"};

using MaskTable = std::array<std::array<bool, kMaskCount>, kRoomKindCount>;

std::string doorsOf(int mask) {
    return describeDoors(exitsOf(mask)) + " (mask " + std::to_string(mask) + ")";
}

// One room file as some room of the dungeon would get it.
struct RoomUse {
    int kind = 0;
    int mask = 0;
    std::string subject;  // the configuration entry, or the catalogue
    std::string path;
};

// The neighbours a cell of a grid side can have along that side: (before, after) pairs.
std::vector<std::pair<bool, bool>> neighbourClasses(int side) {
    if (side == 1) return {{false, false}};
    if (side == 2) return {{false, true}, {true, false}};
    return {{false, true}, {true, false}, {true, true}};
}

// --- Configuration ---

void checkSizeKeys(const json& document, ConfigReport& report) {
    std::vector<std::string> missing;
    for (const char* key : kSizeKeys) {
        if (jsonRead::member(document, key).is_null()) missing.push_back(std::string("\"") + key + "\"");
    }
    if (!missing.empty()) {
        const std::string names = missing.size() == 1 ? missing[0] : missing[0] + " and " + missing[1];
        addError(report.findings, report.path,
                 names + (missing.size() == 1 ? " is" : " are") + " missing, so the dungeon is not built");
        return;
    }
    try {
        report.bounds = readSizeBounds(document);
    } catch (const std::exception& error) {
        addError(report.findings, report.path,
                 std::string("the size bounds cannot be used, so the dungeon is not built: ") + error.what());
    }
}

// Reads the three room lists entry by entry with the program's own table filling, so that every
// faulty entry is named rather than only the first.
std::vector<RoomUse> tableUses(const json& document, ConfigReport& report) {
    std::vector<RoomUse> uses;
    std::array<RoomTable, kRoomKindCount> tables;
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        const char* listKey = kRoomListKeys[kind];
        const json* list = nullptr;
        try {
            list = roomList(document, listKey);
        } catch (const std::exception& error) {
            addError(report.findings, report.path,
                     std::string(error.what()) + ", so the dungeon is not built");
        }
        if (list == nullptr) continue;
        KeyTally entryKeys(kRoomEntryKeys);
        RoomTableFill fill(tables[kind]);
        int position = 0;
        for (const json& element : *list) {
            const std::string name = roomEntryName(listKey, position++);
            entryKeys.add(element);
            try {
                int mask = 0;
                if (!addRoomEntry(element, name, fill, mask)) {
                    addError(report.findings, name,
                             "the weights of the " + std::string(kRoomKindNames[kind]) + " rooms with doors " +
                                 doorsOf(mask) +
                                 " no longer sum to a finite number, so the dungeon is not built");
                    continue;
                }
                const RoomList& target = tables[kind][mask];
                CoverageCell& cell = report.coverage[kind][mask];
                ++cell.entries;
                cell.weight = fill.total(mask);
                uses.push_back(RoomUse{kind, mask, name, target.back().first});
            } catch (const std::exception& error) {
                std::string missing;
                for (const char* key : kRoomEntryKeys) {
                    if (!element.is_object() || element.contains(key)) continue;
                    missing += (missing.empty() ? "\"" : ", \"") + std::string(key) + "\"";
                }
                if (!missing.empty()) missing = "no " + missing + ": ";
                addError(report.findings, name,
                         "entry cannot be read, so the dungeon is not built: " + missing + error.what());
            }
        }
        entryKeys.report(report.findings, report.path, std::string("an entry of \"") + listKey + "\"",
                         std::string("entries of \"") + listKey + "\"");
    }
    return uses;
}

// Every room kind and door mask gets the catalogue's one file; mask 0 is never asked for.
std::vector<RoomUse> catalogueUses(ConfigReport& report) {
    std::vector<RoomUse> uses;
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        for (int mask = 1; mask < kMaskCount; ++mask) {
            const std::string path = cataloguePath(kind, exitsOf(mask));
            CoverageCell& cell = report.coverage[kind][mask];
            cell.entries = 1;
            cell.file = path;
            uses.push_back(RoomUse{kind, mask, "the catalogue", path});
        }
    }
    return uses;
}

// Masks asked for with no room, lists that can only ever give their first entry, and entries no
// room ever asks for.
bool checkTableCoverage(ConfigReport& report, const std::vector<RoomUse>& uses) {
    bool fallsBack = false;
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        const std::string listName = std::string("\"") + kRoomListKeys[kind] + "\"";
        for (int mask = 0; mask < kMaskCount; ++mask) {
            const CoverageCell& cell = report.coverage[kind][mask];
            const std::string rooms = std::string(kRoomKindNames[kind]) + " room";
            if (cell.asked && cell.entries == 0) {
                fallsBack = true;
                addError(report.findings, listName,
                         "no " + rooms + " has doors " + doorsOf(mask) + ": such a room gets \"" +
                             kErrorRoomPath + "\"");
            } else if (cell.asked && cell.weight == 0.0f) {
                const auto first = std::find_if(uses.begin(), uses.end(), [&](const RoomUse& use) {
                    return use.kind == kind && use.mask == mask;
                });
                addError(report.findings, listName,
                         "the weights of the " + rooms + "s with doors " + doorsOf(mask) +
                             " sum to 0: only the first, \"" + first->path + "\", is ever chosen");
            } else if (!cell.asked && cell.entries > 0) {
                const std::string why =
                    mask == 0 ? "every room has at least one door"
                              : "no " + rooms + " of a grid within the size bounds has these doors";
                addWarning(report.findings, listName,
                           std::to_string(cell.entries) + " " + rooms + (cell.entries == 1 ? "" : "s") +
                               " with doors " + doorsOf(mask) + " never chosen: " + why);
            }
        }
    }
    return fallsBack;
}

// --- Room files ---

void checkDoors(ConfigReport& report, const std::vector<RoomUse>& uses,
                const std::map<std::string, RoomFileReport>& rooms) {
    if (report.mode == ReadMode::Tables) {
        for (const RoomUse& use : uses) {
            const RoomFileReport& room = rooms.at(use.path);
            if (room.loaded && room.doors != exitsOf(use.mask)) {
                addError(report.findings, use.subject + " " + use.path,
                         "its door tiles open " + describeDoors(room.doors) + ", but its \"exits\" open " +
                             describeDoors(exitsOf(use.mask)));
            }
        }
        return;
    }
    // A catalogue file serves every door set it is chosen for, so it needs a door wherever one of them has.
    std::vector<std::string> order;
    std::map<std::string, int> served;
    for (const RoomUse& use : uses) {
        if (!served.count(use.path)) order.push_back(use.path);
        int& mask = served[use.path];
        if (report.coverage[use.kind][use.mask].asked) mask |= use.mask;
    }
    for (const std::string& path : order) {
        const RoomFileReport& room = rooms.at(path);
        if (served[path] != 0 && room.loaded && room.doors != exitsOf(served[path])) {
            addError(report.findings, path,
                     "its door tiles open " + describeDoors(room.doors) +
                         ", but the catalogue gives it to rooms with doors " +
                         describeDoors(exitsOf(served[path])));
        }
    }
}

std::string pixels(int width, int height) { return std::to_string(width) + " × " + std::to_string(height); }

// "Vault_U.json, Vault_R.json and 12 more".
std::string fileList(const std::vector<std::string>& paths) {
    constexpr std::size_t kShown = 3;
    std::string text;
    for (std::size_t i = 0; i < paths.size() && i < kShown; ++i) {
        if (i > 0) text += i + 1 == paths.size() ? " and " : ", ";
        text += std::filesystem::path(paths[i]).filename().string();
    }
    if (paths.size() > kShown) text += " and " + std::to_string(paths.size() - kShown) + " more";
    return text;
}

std::string roomCount(const std::vector<std::string>& paths) {
    return paths.size() == 1 ? "room " + fileList(paths)
                             : std::to_string(paths.size()) + " rooms (" + fileList(paths) + ")";
}

// Each sheet once for the whole configuration: unreadable, or not cut into whole cells of the tile
// size of a room that uses it.
void checkSheets(ConfigReport& report, const std::vector<std::string>& order,
                 const std::map<std::string, RoomFileReport>& rooms, SheetProbe& probe) {
    struct Users {
        int layers = 0;
        std::vector<std::string> rooms;
        std::map<std::pair<int, int>, std::vector<std::string>> roomsByTileSize;
    };
    std::vector<std::string> sheetOrder;
    std::map<std::string, Users> users;
    for (const std::string& path : order) {
        for (const SheetUse& use : rooms.at(path).sheets) {
            if (!users.count(use.path)) sheetOrder.push_back(use.path);
            Users& sheet = users[use.path];
            sheet.layers += use.layers;
            sheet.rooms.push_back(path);
            sheet.roomsByTileSize[{use.tileWidth, use.tileHeight}].push_back(path);
        }
    }
    for (const std::string& path : sheetOrder) {
        const Users& sheet = users[path];
        const SheetSize& size = probe.probe(path);
        if (!size.readable) {
            addError(report.findings, path,
                     "sprite sheet cannot be read: " + std::to_string(sheet.layers) +
                         (sheet.layers == 1 ? " layer" : " layers") + " in " + roomCount(sheet.rooms) +
                         (sheet.layers == 1 ? " shows" : " show") + " the missing image");
            continue;
        }
        for (const auto& [tileSize, users] : sheet.roomsByTileSize) {
            if (size.width % tileSize.first == 0 && size.height % tileSize.second == 0) continue;
            addError(report.findings, path,
                     "sprite sheet is " + pixels(size.width, size.height) +
                         " pixels, not a whole number of the " + pixels(tileSize.first, tileSize.second) +
                         " tiles of " + roomCount(users));
        }
    }
}

// Rooms are placed by their own pixel size, so every room must have the size most of them have.
void checkPixelSizes(ConfigReport& report, const std::vector<std::string>& order,
                     const std::map<std::string, RoomFileReport>& rooms) {
    std::vector<std::pair<std::pair<int, int>, int>> sizes;  // in order of first appearance
    for (const std::string& path : order) {
        const RoomFileReport& room = rooms.at(path);
        if (!room.hasPixelSize) continue;
        const std::pair<int, int> size{room.pixelWidth, room.pixelHeight};
        auto known =
            std::find_if(sizes.begin(), sizes.end(), [&](const auto& item) { return item.first == size; });
        if (known == sizes.end()) {
            sizes.emplace_back(size, 1);
        } else {
            ++known->second;
        }
    }
    if (sizes.size() < 2) return;
    const auto common = std::max_element(sizes.begin(), sizes.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto [width, height] = common->first;
    for (const std::string& path : order) {
        const RoomFileReport& room = rooms.at(path);
        if (!room.hasPixelSize || (room.pixelWidth == width && room.pixelHeight == height)) continue;
        addError(report.findings, path,
                 "the room is " + pixels(room.pixelWidth, room.pixelHeight) + " pixels where " +
                     std::to_string(common->second) + " of the rooms are " + pixels(width, height) +
                     ": rooms are placed by their own size, so they overlap or leave gaps");
    }
}

void checkRoomFiles(ConfigReport& report, const std::vector<RoomUse>& uses, bool withFallback) {
    std::vector<std::string> order;
    for (const RoomUse& use : uses) {
        if (std::find(order.begin(), order.end(), use.path) == order.end()) order.push_back(use.path);
    }
    if (withFallback && std::find(order.begin(), order.end(), kErrorRoomPath) == order.end()) {
        order.push_back(kErrorRoomPath);
    }
    SheetProbe sheets;
    std::map<std::string, RoomFileReport> rooms;
    for (const std::string& path : order) {
        RoomFileReport room = checkRoomFile(path, sheets);
        report.findings.insert(report.findings.end(), room.findings.begin(), room.findings.end());
        rooms.emplace(path, std::move(room));
    }
    std::array<std::array<bool, kMaskCount>, kRoomKindCount> loads{};
    for (const RoomUse& use : uses)
        loads[use.kind][use.mask] = loads[use.kind][use.mask] || rooms.at(use.path).loaded;
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        for (int mask = 0; mask < kMaskCount; ++mask) {
            CoverageCell& cell = report.coverage[kind][mask];
            cell.broken = cell.entries > 0 && !loads[kind][mask];
        }
    }
    checkDoors(report, uses, rooms);
    checkPixelSizes(report, order, rooms);
    checkSheets(report, order, rooms, sheets);
    // Every sheet that cannot be read shows this image instead.
    const std::string missingImage = kMissingTexturePath;
    if (!sheets.probe(missingImage).readable) {
        addError(report.findings, missingImage,
                 "the missing image cannot be read, so sheets that cannot be read show nothing");
    }
    report.roomFiles = static_cast<int>(order.size());
    report.sheets = static_cast<int>(sheets.sheetsProbed());
}

}  // namespace

int ConfigReport::count(Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [&](const Finding& finding) {
        return finding.severity == severity;
    }));
}

int ConfigReport::exitStatus() const {
    if (!readable) return 2;
    return count(Severity::Error) > 0 ? 1 : 0;
}

MaskTable askedMasks(const std::optional<SizeBounds>& bounds) {
    MaskTable asked{};
    // A 3 × 3 grid has a cell of every kind of neighbourhood.
    const SizeBounds range = bounds ? *bounds : SizeBounds{3, 3};
    for (int width = range.minSize; width <= range.maxSize; ++width) {
        for (int height = range.minSize; height <= range.maxSize; ++height) {
            if (width * height < 2) continue;
            for (const auto& [left, right] : neighbourClasses(width)) {
                for (const auto& [up, down] : neighbourClasses(height)) {
                    const int neighbours = exitMask(Exits{up, right, down, left});
                    const bool onBorder = neighbours != 15;
                    for (int mask = 1; mask < kMaskCount; ++mask) {
                        if ((mask & ~neighbours) != 0) continue;
                        if (onBorder) asked[RoomType::Start][mask] = true;
                        // Two cells make only a start and an end room.
                        if (width * height > 2) asked[RoomType::Middle][mask] = true;
                        asked[RoomType::End][mask] = true;
                    }
                }
            }
        }
    }
    return asked;
}

ConfigReport checkConfiguration(const std::string& path) {
    ConfigReport report;
    report.path = path;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        addError(report.findings, path, "the configuration file does not exist");
        return report;
    }
    json document;
    try {
        document = jsonRead::readFile(path);
    } catch (const std::exception& error) {
        addError(report.findings, path, std::string("the configuration cannot be read: ") + error.what());
        return report;
    }
    if (!document.is_object()) {
        addError(report.findings, path,
                 std::string("the configuration must be a JSON object, not ") + document.type_name());
        return report;
    }
    report.readable = true;
    const bool hasLists =
        std::any_of(std::begin(kRoomListKeys), std::end(kRoomListKeys),
                    [&](const char* key) { return !jsonRead::member(document, key).is_null(); });
    report.mode = hasLists ? ReadMode::Tables : ReadMode::Catalogue;

    KeyTally keys(kConfigKeys);
    keys.add(document);
    keys.report(report.findings, path, "the top level", "objects");
    checkSizeKeys(document, report);
    const MaskTable asked = askedMasks(report.bounds);
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        for (int mask = 0; mask < kMaskCount; ++mask) report.coverage[kind][mask].asked = asked[kind][mask];
    }

    if (report.mode == ReadMode::Tables) {
        const std::vector<RoomUse> uses = tableUses(document, report);
        const bool fallsBack = checkTableCoverage(report, uses);
        checkRoomFiles(report, uses, fallsBack);
    } else {
        checkRoomFiles(report, catalogueUses(report), false);
    }
    return report;
}
