#include "check/pictures.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "check/dungeonPicture.h"
#include "check/labelFont.h"
#include "check/pictureLabels.h"
#include "check/roomPicture.h"
#include "core/dataPaths.h"
#include "core/fileWrite.h"
#include "core/pixels.h"
#include "core/random.h"
#include "core/toolOutput.h"
#include "dungeon/doors.h"
#include "dungeon/matrixCase.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontSize = 14;
constexpr int kThumbWidth = 160;  // pixels of a room's picture on the contact sheet
constexpr int kGap = 8;
constexpr int kLabelHeight = 18;
constexpr int kHeadingWidth = 190;
constexpr int kPerLine = 8;  // rooms in one line of a group

constexpr PixelColour kBackground{18, 16, 24, 255};
constexpr PixelColour kText{226, 222, 210, 255};
constexpr PixelColour kDim{140, 136, 150, 255};
constexpr PixelColour kWarn{235, 80, 70, 255};
constexpr PixelColour kDoorMark{255, 214, 64, 255};
constexpr PixelColour kCrossedOut{40, 20, 24, 255};

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string percent(double share) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(share < 0.1 ? 1 : 0) << 100.0 * share << "%";
    return text.str();
}

// A room drawn as the game draws it in cell (0, 0) of the dungeon of the given seed, or nothing
// when its file has no size to draw.
RoomPicture pictureOf(const std::string& path, unsigned seed) {
    return drawRoomPicture(path, RoomOrigin{DungeonSeed{seed}, 0, 0});
}

// A room's picture scaled to the contact sheet's width, or a crossed-out box when it cannot be drawn.
Pixels thumbnail(const Pixels& picture, int height) {
    if (picture.empty()) {
        Pixels box = filled(kThumbWidth, height, kCrossedOut);
        drawLine(box, 0, 0, kThumbWidth - 1, height - 1, kWarn);
        drawLine(box, kThumbWidth - 1, 0, 0, height - 1, kWarn);
        return box;
    }
    return scaled(picture, kThumbWidth, height);
}

// Writes the picture as PNG, whole or not at all; the problem, with the system's reason, or "".
std::string exportPicture(const Pixels& picture, const std::string& outputPath) {
    const std::optional<std::string> content = encodePng(picture);
    if (!content) return cannotWrite(outputPath, "the picture cannot be encoded as PNG");
    const std::optional<fileWrite::Failure> failure = fileWrite::writeFile(outputPath, *content);
    return failure ? cannotWrite(outputPath, failure->reason) : "";
}

}  // namespace

std::string cannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write \"" + path + "\": " + reason;
}

std::string pictureTargetProblem(const std::string& path) {
    if (const std::string problem = fileWrite::targetProblem(path); !problem.empty()) return problem;
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".png") return "pictures are written as PNG only: give the file name the extension .png";
    return "";
}

namespace {

// --- Contact sheet ---

struct SheetEntry {
    std::string path;   // empty for the entry that counts the rooms left out
    std::string share;  // of the weight of its mask; empty for the error room and the rooms left out
    std::string label;  // for the error room and the rooms left out
    bool warn = false;
    std::size_t leftOut = 0;
};

struct SheetGroup {
    std::string heading;
    bool fallsBack = false;
    std::vector<SheetEntry> entries;
};

std::vector<SheetGroup> groupsOf(const ConfigReport& report) {
    std::vector<SheetGroup> groups;
    for (int kind = 0; kind < kRoomKindCount; ++kind) {
        for (int mask = 1; mask < kMaskCount; ++mask) {
            const CoverageCell& cell = report.coverage[kind][mask];
            if (!cell.asked && cell.entries == 0) continue;
            SheetGroup group;
            group.heading =
                std::string(kRoomKindNames[kind]) + "  " + doorColumns(mask) + "  mask " + std::to_string(mask);
            if (!cell.asked) group.heading += "  (never asked)";
            if (cell.entries == 0) {
                group.fallsBack = true;
                group.entries.push_back(SheetEntry{kErrorRoomPath, "", "Error.json: no room, the fallback", true});
            }
            for (const ListedRoom& room : report.rooms) {
                if (room.kind != kind || room.mask != mask) continue;
                const double share = cell.weight > 0.0f ? room.weight / cell.weight : 0.0;
                group.entries.push_back(SheetEntry{room.path, percent(share), "", false});
            }
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

}  // namespace

PictureResult writeContactSheet(const std::vector<ConfigReport>& reports, const PictureOptions& options,
                                const std::string& outputPath) {
    PictureResult result;
    // The groups of every configuration, each cut to the rooms it shows.
    std::vector<std::vector<SheetGroup>> allGroups;
    // The error room always, as it shapes the thumbnails when it comes first.
    std::set<std::string> shownPaths{kErrorRoomPath};
    for (const ConfigReport& report : reports) {
        std::vector<SheetGroup> groups = groupsOf(report);
        for (SheetGroup& group : groups) {
            if (group.entries.size() > kMaxRoomsPerGroup) {
                const std::size_t left = group.entries.size() - (kMaxRoomsPerGroup - 1);
                group.entries.resize(kMaxRoomsPerGroup - 1);
                group.entries.push_back(SheetEntry{"", "", "+ " + std::to_string(left) + " more rooms", true, left});
                result.notes.push_back(report.path + ": " + group.heading + ": " + std::to_string(left) +
                                       " more rooms not drawn (at most " + std::to_string(kMaxRoomsPerGroup - 1) +
                                       " rooms of one kind and doors are shown)");
            }
            for (const SheetEntry& entry : group.entries) {
                if (!entry.path.empty()) shownPaths.insert(entry.path);
            }
        }
        allGroups.push_back(std::move(groups));
    }
    // The sheet's size, known before any room is drawn; every room picture has the shape of the
    // first that can be drawn, in path order.
    int thumbHeight = kThumbWidth * 3 / 4;
    std::size_t widest = 1;  // rooms in the longest line
    long long height = kGap;
    for (const std::vector<SheetGroup>& groups : allGroups) {
        height += kLabelHeight + kGap;
        for (const SheetGroup& group : groups) {
            widest = std::max(widest, std::min<std::size_t>(group.entries.size(), kPerLine));
        }
    }
    const int width = std::max(kHeadingWidth + static_cast<int>(widest) * (kThumbWidth + kGap) + kGap, 480);
    // Drawn one at a time in path order; only the thumbnails are kept.
    std::map<std::string, std::optional<Pixels>> thumbnails;  // none: crossed out
    bool shaped = false;
    for (const std::string& path : shownPaths) {
        const RoomPicture picture = pictureOf(path, options.seed);
        const Pixels& image = picture.image;
        if (!picture.refusal.empty()) result.notes.push_back(path + " not drawn: " + picture.refusal);
        if (image.empty()) {
            thumbnails.emplace(path, std::nullopt);
            continue;
        }
        if (!shaped) {
            thumbHeight = std::max(
                1, static_cast<int>(std::lround(static_cast<double>(image.height) * kThumbWidth / image.width)));
            shaped = true;
        }
        thumbnails.emplace(path, thumbnail(image, thumbHeight));
    }
    // Every label fitted to its thumbnail's width; the rooms are named by file, with their folder
    // where file names repeat among them.
    const LabelFont labels(kFontPath, kFontSize, kLabelHeight);
    const TextWidth measure = labels.measure();
    const std::map<std::string, std::string> names =
        pictureNames(std::vector<std::string>(shownPaths.begin(), shownPaths.end()));
    std::map<const SheetEntry*, std::vector<std::string>> entryLines;
    std::size_t labelLines = 1;
    for (const std::vector<SheetGroup>& groups : allGroups) {
        for (const SheetGroup& group : groups) {
            for (const SheetEntry& entry : group.entries) {
                std::vector<std::string> lines =
                    entry.share.empty() ? wrapLabel({{LabelPart::Kind::Whole, entry.label}}, kThumbWidth, measure)
                                        : sheetLabel(entry.share, names.at(entry.path), kThumbWidth, measure);
                labelLines = std::max(labelLines, lines.size());
                entryLines.emplace(&entry, std::move(lines));
            }
        }
    }
    const int labelHeight = static_cast<int>(labelLines) * kLabelHeight;
    const int cellHeight = thumbHeight + labelHeight + kGap;
    for (const std::vector<SheetGroup>& groups : allGroups) {
        for (const SheetGroup& group : groups) {
            const long long lines = (static_cast<long long>(group.entries.size()) + kPerLine - 1) / kPerLine;
            height += std::max(1LL, lines) * cellHeight;
        }
    }
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxContactSheetPixels) {
        result.problem = "the contact sheet would be " + std::to_string(width) + " × " + std::to_string(height) +
                         " pixels, past the picture budget of " + std::to_string(kMaxContactSheetPixels) +
                         " pixels: render fewer configurations";
        return result;
    }
    const Pixels crossedOut = thumbnail(Pixels{}, thumbHeight);
    Pixels sheet = filled(width, static_cast<int>(height), kBackground);
    int y = kGap;
    for (std::size_t r = 0; r < reports.size(); ++r) {
        labels.draw(sheet, shortenInMiddle(reports[r].path, width - 2 * kGap, measure), kGap, y, kText,
                    width - 2 * kGap);
        y += kLabelHeight + kGap;
        for (const SheetGroup& group : allGroups[r]) {
            const std::vector<std::string> heading =
                wrapLabel({{LabelPart::Kind::Whole, group.heading}}, kHeadingWidth - 2 * kGap, measure);
            labels.drawLines(sheet, heading, kGap,
                             y + thumbHeight / 2 - static_cast<int>(heading.size()) * kLabelHeight / 2 + 2,
                             group.fallsBack ? kWarn : kText, kHeadingWidth - 2 * kGap);
            for (std::size_t i = 0; i < group.entries.size(); ++i) {
                const SheetEntry& entry = group.entries[i];
                const int x = kHeadingWidth + static_cast<int>(i % kPerLine) * (kThumbWidth + kGap);
                const int top = y + static_cast<int>(i / kPerLine) * cellHeight;
                if (entry.path.empty()) {  // the rooms left out
                    labels.drawLines(sheet, entryLines.at(&entry), x, top + thumbHeight / 2 - kFontSize / 2, kDim,
                                     kThumbWidth);
                    continue;
                }
                const std::optional<Pixels>& own = thumbnails.at(entry.path);
                const Pixels& thumb = own ? *own : crossedOut;
                blendOver(sheet, thumb, x, top);
                if (entry.warn) outlineRectangle(sheet, x, top, thumb.width, thumb.height, 3, kWarn);
                labels.drawLines(sheet, entryLines.at(&entry), x, top + thumbHeight + 2, entry.warn ? kWarn : kDim,
                                 kThumbWidth);
            }
            const int lines = (static_cast<int>(group.entries.size()) + kPerLine - 1) / kPerLine;
            y += std::max(1, lines) * cellHeight;
        }
    }
    result.problem = exportPicture(sheet, outputPath);
    return result;
}

// --- One room ---

namespace {

// The door span of a side of a room picture, in pixels along that side.
struct Span {
    bool present = false;
    int begin = 0;
    int end = 0;
};

Span spanOf(const RoomPicture& picture, int side) {
    Span span;
    for (const DoorTile& door : picture.doors) {
        if (door.side != side) continue;
        const bool horizontal = sideAt(side) == Side::Up || sideAt(side) == Side::Down;
        const int cell = horizontal ? picture.tileWidth : picture.tileHeight;
        const int along = (horizontal ? door.column : door.row) * cell;
        if (!span.present) {
            span = Span{true, along, along + cell};
        } else {
            span.begin = std::min(span.begin, along);
            span.end = std::max(span.end, along + cell);
        }
    }
    return span;
}

int overlap(const Span& a, const Span& b) {
    if (!a.present || !b.present) return -1;
    return std::min(a.end, b.end) - std::max(a.begin, b.begin);
}

void markDoors(Pixels& canvas, const RoomPicture& picture, int originX, int originY) {
    for (const DoorTile& door : picture.doors) {
        outlineRectangle(canvas, originX + door.column * picture.tileWidth, originY + door.row * picture.tileHeight,
                         picture.tileWidth, picture.tileHeight, 2, kDoorMark);
    }
}

// The configuration whose rooms are drawn beside a room: the first that lists it, else the first of
// all; and the kinds that configuration gives the room (every kind where none lists it).
struct NeighbourSource {
    const ConfigReport* report = nullptr;
    std::vector<RoomKind> kinds;
};

NeighbourSource neighbourSource(const std::string& roomPath, const std::vector<ConfigReport>& reports) {
    NeighbourSource source;
    const std::filesystem::path room = std::filesystem::path(roomPath).lexically_normal();
    for (const ConfigReport& report : reports) {
        for (const ListedRoom& listed : report.rooms) {
            if (std::filesystem::path(listed.path).lexically_normal() != room) continue;
            const RoomKind kind = kRoomKinds[listed.kind];
            if (std::find(source.kinds.begin(), source.kinds.end(), kind) == source.kinds.end())
                source.kinds.push_back(kind);
        }
        if (!source.kinds.empty()) {
            source.report = &report;
            return source;
        }
    }
    if (!reports.empty()) source.report = &reports.front();
    source.kinds.assign(std::begin(kRoomKinds), std::end(kRoomKinds));
    return source;
}

// Whether a room of the configuration can lie beside a room of one of `kinds`.
bool canLieBeside(const ListedRoom& listed, const std::vector<RoomKind>& kinds) {
    return std::any_of(kinds.begin(), kinds.end(),
                       [&](RoomKind kind) { return canBeNeighbours(kind, kRoomKinds[listed.kind]); });
}

}  // namespace

PictureResult writeOneRoomPicture(const std::string& roomPath, const std::vector<ConfigReport>& reports,
                                  const PictureOptions& options, const std::string& outputPath) {
    PictureResult result;
    const RoomPicture room = pictureOf(roomPath, options.seed);
    if (!room.refusal.empty()) {
        result.problem = "the room " + roomPath + " is not drawn: " + room.refusal;
        return result;
    }
    const Pixels& roomPixels = room.image;
    if (roomPixels.empty()) {
        result.problem = "the room " + roomPath + " cannot be drawn: run the checker on a configuration that lists it";
        return result;
    }
    const int width = roomPixels.width;
    const int height = roomPixels.height;
    if (!options.neighbours) {
        Pixels canvas = roomPixels;
        markDoors(canvas, room, 0, 0);
        result.problem = exportPicture(canvas, outputPath);
        return result;
    }
    // The field is three rooms wide and up to three high, with bands for labels.
    if (static_cast<std::uint64_t>(3 * width) * static_cast<std::uint64_t>(3 * height + 4 * (kLabelHeight + kGap)) >
        kMaxContactSheetPixels) {
        result.problem = "the room " + roomPath +
                         " is too large to draw beside its neighbours: " + std::to_string(width) + " × " +
                         std::to_string(height) + " pixels";
        return result;
    }
    // Beside each door, the room of the configuration that can lie there whose opening overlaps the
    // door least.
    const NeighbourSource source = neighbourSource(roomPath, reports);
    struct Beside {
        bool door = false;
        std::size_t candidates = 0;
        std::optional<RoomPicture> shown;
        std::string shownPath;
        int overlap = 0;
    };
    std::array<Beside, kSideCount> beside;
    for (int side = 0; side < kSideCount; ++side) {
        const Span mine = spanOf(room, side);
        if (!mine.present) continue;
        Beside& next = beside[static_cast<std::size_t>(side)];
        next.door = true;
        const int other = sideNumber(oppositeSide(sideAt(side)));
        // Candidates: every room of the configuration whose doors give it an opening on the facing
        // side and whose kind can lie beside the room's.
        std::vector<std::string> candidates;
        std::set<std::string> named;
        if (source.report != nullptr) {
            const ConfigReport& report = *source.report;
            for (const ListedRoom& listed : report.rooms) {
                if (!report.coverage[listed.kind][listed.mask].asked || !hasDoor(listed.mask, sideAt(other))) continue;
                if (!canLieBeside(listed, source.kinds)) continue;
                if (named.insert(listed.path).second) candidates.push_back(listed.path);
            }
        }
        next.candidates = candidates.size();
        for (const std::string& candidate : candidates) {
            RoomPicture picture = pictureOf(candidate, options.seed);
            if (picture.image.empty()) continue;
            const int meets = overlap(mine, spanOf(picture, other));
            if (!next.shown || meets < next.overlap) {
                next.overlap = meets;
                next.shownPath = candidate;
                next.shown = std::move(picture);
            }
        }
    }
    // The labels, each wrapped to the width of its room, the verdict kept on one line; rooms named by
    // file, with their folder where file names repeat among those drawn.
    const LabelFont labels(kFontPath, kFontSize, kLabelHeight);
    const TextWidth measure = labels.measure();
    std::vector<std::string> drawn{roomPath};
    for (const Beside& next : beside) {
        if (next.shown) drawn.push_back(next.shownPath);
    }
    const std::map<std::string, std::string> names = pictureNames(drawn);
    const char* sideNames[] = {"above", "to the right", "below", "to the left"};
    std::array<std::vector<std::string>, kSideCount> sideLabels;
    std::size_t labelLines = 1;
    for (int side = 0; side < kSideCount; ++side) {
        const Beside& next = beside[static_cast<std::size_t>(side)];
        if (!next.door) continue;
        std::vector<LabelPart> parts{
            {LabelPart::Kind::Words, std::to_string(next.candidates) +
                                         (next.candidates == 1 ? " room can lie " : " rooms can lie ") +
                                         sideNames[side] + (next.shown ? "; shown:" : "")}};
        if (next.shown) {
            parts.push_back({LabelPart::Kind::Name, names.at(next.shownPath) + (next.overlap > 0 ? "," : ":")});
            if (next.overlap > 0) parts.push_back({LabelPart::Kind::Whole, "the least overlap:"});
            parts.push_back(
                {LabelPart::Kind::Whole, next.overlap > 0 ? "the openings meet" : "the openings do not meet"});
        }
        sideLabels[static_cast<std::size_t>(side)] = wrapLabel(parts, width - 2 * kGap, measure);
        labelLines = std::max(labelLines, sideLabels[static_cast<std::size_t>(side)].size());
    }
    std::vector<LabelPart> titleParts{{LabelPart::Kind::Name, names.at(roomPath) + ","},
                                      {LabelPart::Kind::Whole, "seed " + std::to_string(options.seed)}};
    if (source.report != nullptr && reports.size() > 1)
        titleParts.back().text += ", rooms of " + fileName(source.report->path);
    const std::vector<std::string> title = wrapLabel(titleParts, 3 * width - 2 * kGap, measure);

    // The room in the middle of a 3 × 3 field of its own size, with a band for labels above each
    // row; rows above and below only where the room has a door there.
    const int labelBand = static_cast<int>(labelLines) * kLabelHeight + kGap;
    const int titleBand = static_cast<int>(title.size()) * kLabelHeight + kGap;
    const bool above = beside[static_cast<std::size_t>(sideNumber(Side::Up))].door;
    const bool below = beside[static_cast<std::size_t>(sideNumber(Side::Down))].door;
    const int originX = width;
    // The title's band first, then one above each row of rooms.
    const int originY = titleBand + labelBand + (above ? height + labelBand : 0);
    Pixels canvas = filled(3 * width, originY + height + (below ? labelBand + height : 0), kBackground);
    blendOver(canvas, roomPixels, originX, originY);
    markDoors(canvas, room, originX, originY);
    const int offsets[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int side = 0; side < kSideCount; ++side) {
        const Beside& next = beside[static_cast<std::size_t>(side)];
        if (!next.door) continue;
        const int x = originX + offsets[side][0] * width;
        const int y = originY + offsets[side][1] * (height + labelBand);  // rows are a label band apart
        if (next.shown) {
            blendOver(canvas, next.shown->image, x, y);
            markDoors(canvas, *next.shown, x, y);
        }
        const int labelY =
            sideAt(side) == Side::Right || sideAt(side) == Side::Left ? originY - labelBand : y - labelBand;
        labels.drawLines(canvas, sideLabels[static_cast<std::size_t>(side)], x + kGap, labelY + 2,
                         next.shown && next.overlap <= 0 ? kWarn : kText, width - 2 * kGap);
    }
    labels.drawLines(canvas, title, kGap, 2, kText, 3 * width - 2 * kGap);
    result.problem = exportPicture(canvas, outputPath);
    return result;
}

// --- The whole dungeon ---

PictureResult writeDungeonPicture(const std::string& configPath, DungeonSeed seed, const std::string& outputPath) {
    PictureResult result;
    const DungeonPicture picture = drawDungeonPicture(configPath, seed);
    if (!picture.failure.empty()) {
        result.problem = configPath + ": " + picture.failure;
    } else {
        result.problem = exportPicture(picture.image, outputPath);
    }
    return result;
}
