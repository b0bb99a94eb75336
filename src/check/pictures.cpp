#include "check/pictures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include <raylib.h>

#include "check/dungeonPicture.h"
#include "check/fileKind.h"
#include "check/roomPicture.h"
#include "core/dataPaths.h"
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

const Color kBackground{18, 16, 24, 255};
const Color kText{226, 222, 210, 255};
const Color kDim{140, 136, 150, 255};
const Color kWarn{235, 80, 70, 255};
const Color kDoorMark{255, 214, 64, 255};

// Labels drawn from the glyph images of a TrueType font, on the CPU; without the font, none.
class Labeller {
public:
    Labeller() {
        if (unreadableFileReason(kFontPath)) return;
        int bytes = 0;
        unsigned char* data = LoadFileData(kFontPath, &bytes);
        if (data == nullptr) return;
        glyphs = LoadFontData(data, bytes, kFontSize, nullptr, 0, FONT_DEFAULT, &glyphCount);
        UnloadFileData(data);
        // The font's coverage as the alpha of white, so that only the letters themselves are drawn.
        for (int i = 0; glyphs != nullptr && i < glyphCount; ++i) {
            Image& shape = glyphs[i].image;
            if (shape.data == nullptr || shape.format != PIXELFORMAT_UNCOMPRESSED_GRAYSCALE) continue;
            Image coverage = GenImageColor(shape.width, shape.height, WHITE);
            const auto* grey = static_cast<const unsigned char*>(shape.data);
            auto* pixels = static_cast<unsigned char*>(coverage.data);
            for (int p = 0; p < shape.width * shape.height; ++p) pixels[p * 4 + 3] = grey[p];
            UnloadImage(shape);
            shape = coverage;
        }
    }
    ~Labeller() {
        if (glyphs != nullptr) UnloadFontData(glyphs, glyphCount);
    }
    Labeller(const Labeller&) = delete;
    Labeller& operator=(const Labeller&) = delete;

    // Draws text with its top-left corner at (x, y), cut off at maxWidth pixels.
    void draw(Image& image, const std::string& text, int x, int y, Color colour, int maxWidth = 100000) const {
        if (glyphs == nullptr) return;
        float penX = static_cast<float>(x);
        for (std::size_t at = 0; at < text.size();) {
            int length = 0;
            const int codepoint = GetCodepointNext(text.c_str() + at, &length);
            at += static_cast<std::size_t>(std::max(length, 1));
            const GlyphInfo* glyph = find(codepoint);
            if (glyph == nullptr) glyph = find('?');
            if (glyph == nullptr) continue;
            if (penX + static_cast<float>(glyph->advanceX) > static_cast<float>(x + maxWidth)) break;
            const Image& shape = glyph->image;
            if (shape.data != nullptr && shape.width > 0 && shape.height > 0) {
                const Rectangle source{0, 0, static_cast<float>(shape.width), static_cast<float>(shape.height)};
                const Rectangle target{penX + static_cast<float>(glyph->offsetX),
                                       static_cast<float>(y + glyph->offsetY), source.width, source.height};
                ImageDraw(&image, shape, source, target, colour);
            }
            penX += static_cast<float>(glyph->advanceX);
        }
    }

private:
    const GlyphInfo* find(int codepoint) const {
        for (int i = 0; i < glyphCount; ++i) {
            if (glyphs[i].value == codepoint) return &glyphs[i];
        }
        return nullptr;
    }

    GlyphInfo* glyphs = nullptr;
    int glyphCount = 0;
};

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string percent(double share) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(share < 0.1 ? 1 : 0) << 100.0 * share << "%";
    return text.str();
}

// A room drawn as the game draws it alone on an engine of the given seed, or nothing when its
// file has no size to draw.
RoomPicture pictureOf(const std::string& path, unsigned seed, SheetStore& sheets) {
    std::mt19937 cells(seed);
    return drawRoomPicture(path, sheets, cells);
}

// A room's picture scaled to the contact sheet's width, or a crossed-out box when it cannot be drawn.
OwnedImage thumbnail(const RoomPicture& picture, int height) {
    if (picture.image.image.data == nullptr) {
        OwnedImage box(GenImageColor(kThumbWidth, height, Color{40, 20, 24, 255}));
        ImageDrawLine(&box.image, 0, 0, kThumbWidth - 1, height - 1, kWarn);
        ImageDrawLine(&box.image, kThumbWidth - 1, 0, 0, height - 1, kWarn);
        return box;
    }
    OwnedImage scaled(ImageCopy(picture.image.image));
    ImageResize(&scaled.image, kThumbWidth, height);
    return scaled;
}

// Writes the picture; the problem, with the system's reason where there is one, or "".
std::string exportPicture(const Image& image, const std::string& outputPath) {
    errno = 0;
    if (ExportImage(image, outputPath.c_str())) return "";
    const int reason = errno;
    return "cannot write " + outputPath + (reason != 0 ? ": " + systemReason(reason) : "");
}

// --- Contact sheet ---

struct SheetEntry {
    std::string path;  // empty for the entry that counts the rooms left out
    std::string label;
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
            group.heading = std::string(kRoomKindNames[kind]) + "  " + doorColumns(mask) + "  mask " + std::to_string(mask);
            if (!cell.asked) group.heading += "  (never asked)";
            if (cell.entries == 0) {
                group.fallsBack = true;
                group.entries.push_back(SheetEntry{kErrorRoomPath, "Error.json: no room, the fallback", true});
            }
            for (const ListedRoom& room : report.rooms) {
                if (room.kind != kind || room.mask != mask) continue;
                const double share = cell.weight > 0.0f ? room.weight / cell.weight : 0.0;
                group.entries.push_back(SheetEntry{room.path, percent(share) + "  " + fileName(room.path), false});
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
                group.entries.push_back(SheetEntry{"", "+ " + std::to_string(left) + " more rooms", true, left});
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
    SheetStore sheets;
    std::map<std::string, std::optional<OwnedImage>> thumbnails;  // none: crossed out
    bool shaped = false;
    for (const std::string& path : shownPaths) {
        const RoomPicture picture = pictureOf(path, options.seed, sheets);
        const Image& image = picture.image.image;
        if (!picture.refusal.empty()) result.notes.push_back(path + " not drawn: " + picture.refusal);
        if (image.data == nullptr || image.width <= 0) {
            thumbnails.emplace(path, std::nullopt);
            continue;
        }
        if (!shaped) {
            thumbHeight = std::max(
                1, static_cast<int>(std::lround(static_cast<double>(image.height) * kThumbWidth / image.width)));
            shaped = true;
        }
        thumbnails.emplace(path, thumbnail(picture, thumbHeight));
    }
    const int cellHeight = thumbHeight + kLabelHeight + kGap;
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
    const OwnedImage crossedOut = thumbnail(RoomPicture{}, thumbHeight);
    Labeller labels;
    OwnedImage sheet(GenImageColor(width, static_cast<int>(height), kBackground));
    int y = kGap;
    for (std::size_t r = 0; r < reports.size(); ++r) {
        labels.draw(sheet.image, reports[r].path, kGap, y, kText, width - 2 * kGap);
        y += kLabelHeight + kGap;
        for (const SheetGroup& group : allGroups[r]) {
            labels.draw(sheet.image, group.heading, kGap, y + thumbHeight / 2 - kFontSize / 2,
                        group.fallsBack ? kWarn : kText, kHeadingWidth - kGap);
            for (std::size_t i = 0; i < group.entries.size(); ++i) {
                const SheetEntry& entry = group.entries[i];
                const int x = kHeadingWidth + static_cast<int>(i % kPerLine) * (kThumbWidth + kGap);
                const int top = y + static_cast<int>(i / kPerLine) * cellHeight;
                if (entry.path.empty()) {  // the rooms left out
                    labels.draw(sheet.image, entry.label, x, top + thumbHeight / 2 - kFontSize / 2, kDim, kThumbWidth);
                    continue;
                }
                const std::optional<OwnedImage>& own = thumbnails.at(entry.path);
                const Image& thumb = own ? own->image : crossedOut.image;
                ImageDraw(&sheet.image, thumb,
                          Rectangle{0, 0, static_cast<float>(thumb.width), static_cast<float>(thumb.height)},
                          Rectangle{static_cast<float>(x), static_cast<float>(top), static_cast<float>(thumb.width),
                                    static_cast<float>(thumb.height)},
                          WHITE);
                if (entry.warn)
                    ImageDrawRectangleLines(
                        &sheet.image,
                        Rectangle{static_cast<float>(x), static_cast<float>(top), static_cast<float>(thumb.width),
                                  static_cast<float>(thumb.height)},
                        3, kWarn);
                labels.draw(sheet.image, entry.label, x, top + thumbHeight + 2, entry.warn ? kWarn : kDim, kThumbWidth);
            }
            const int lines = (static_cast<int>(group.entries.size()) + kPerLine - 1) / kPerLine;
            y += std::max(1, lines) * cellHeight;
        }
    }
    result.problem = exportPicture(sheet.image, outputPath);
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

void markDoors(Image& canvas, const RoomPicture& picture, int originX, int originY) {
    for (const DoorTile& door : picture.doors) {
        const Rectangle tile{static_cast<float>(originX + door.column * picture.tileWidth),
                             static_cast<float>(originY + door.row * picture.tileHeight),
                             static_cast<float>(picture.tileWidth), static_cast<float>(picture.tileHeight)};
        ImageDrawRectangleLines(&canvas, tile, 2, kDoorMark);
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

void paste(Image& canvas, const Image& image, int x, int y) {
    ImageDraw(&canvas, image, Rectangle{0, 0, static_cast<float>(image.width), static_cast<float>(image.height)},
              Rectangle{static_cast<float>(x), static_cast<float>(y), static_cast<float>(image.width),
                        static_cast<float>(image.height)},
              WHITE);
}

}  // namespace

PictureResult writeOneRoomPicture(const std::string& roomPath, const std::vector<ConfigReport>& reports,
                                  const PictureOptions& options, const std::string& outputPath) {
    PictureResult result;
    SheetStore sheets;
    const RoomPicture room = pictureOf(roomPath, options.seed, sheets);
    if (!room.refusal.empty()) {
        result.problem = "the room " + roomPath + " is not drawn: " + room.refusal;
        return result;
    }
    if (room.image.image.data == nullptr) {
        result.problem = "the room " + roomPath + " cannot be drawn: run the checker on a configuration that lists it";
        return result;
    }
    const int width = room.image.image.width;
    const int height = room.image.image.height;
    if (!options.neighbours) {
        OwnedImage canvas(ImageCopy(room.image.image));
        markDoors(canvas.image, room, 0, 0);
        result.problem = exportPicture(canvas.image, outputPath);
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
    // The room in the middle of a 3 × 3 field of its own size, with a band for labels above each
    // row; rows above and below only where the room has a door there.
    const int labelBand = kLabelHeight + kGap;
    const bool above = spanOf(room, sideNumber(Side::Up)).present;
    const bool below = spanOf(room, sideNumber(Side::Down)).present;
    const int originX = width;
    // A band for the title first, then one above each row of rooms.
    const int originY = 2 * labelBand + (above ? height + labelBand : 0);
    OwnedImage canvas(GenImageColor(3 * width, originY + height + (below ? labelBand + height : 0), kBackground));
    paste(canvas.image, room.image.image, originX, originY);
    markDoors(canvas.image, room, originX, originY);
    Labeller labels;
    const NeighbourSource source = neighbourSource(roomPath, reports);
    const int offsets[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    const char* sideNames[] = {"above", "to the right", "below", "to the left"};
    for (int side = 0; side < kSideCount; ++side) {
        const Span mine = spanOf(room, side);
        if (!mine.present) continue;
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
        const int x = originX + offsets[side][0] * width;
        const int y = originY + offsets[side][1] * (height + labelBand);  // rows are a label band apart
        std::string label = std::to_string(candidates.size()) + " rooms can lie " + sideNames[side];
        std::optional<RoomPicture> shown;
        std::string shownPath;
        int shownOverlap = 0;
        for (const std::string& candidate : candidates) {
            RoomPicture picture = pictureOf(candidate, options.seed, sheets);
            if (picture.image.image.data == nullptr) continue;
            const int meets = overlap(mine, spanOf(picture, other));
            if (!shown || meets < shownOverlap) {
                shownOverlap = meets;
                shownPath = candidate;
                shown = std::move(picture);
            }
        }
        if (shown) {
            paste(canvas.image, shown->image.image, x, y);
            markDoors(canvas.image, *shown, x, y);
            label += "; shown: " + fileName(shownPath) +
                     (shownOverlap > 0 ? ", the least overlap: the openings meet" : ": the openings do not meet");
        }
        const int labelY =
            sideAt(side) == Side::Right || sideAt(side) == Side::Left ? originY - labelBand : y - labelBand;
        labels.draw(canvas.image, label, x + kGap, labelY + 2, shown && shownOverlap <= 0 ? kWarn : kText,
                    width - 2 * kGap);
    }
    std::string title = fileName(roomPath) + ", seed " + std::to_string(options.seed);
    if (source.report != nullptr && reports.size() > 1) title += ", rooms of " + fileName(source.report->path);
    labels.draw(canvas.image, title, kGap, 2, kText, width - kGap);
    result.problem = exportPicture(canvas.image, outputPath);
    return result;
}

// --- The whole dungeon ---

PictureResult writeDungeonPicture(const std::string& configPath, DungeonSeed seed, const std::string& outputPath) {
    PictureResult result;
    const DungeonPicture picture = drawDungeonPicture(configPath, seed);
    if (!picture.failure.empty()) {
        result.problem = configPath + ": " + picture.failure;
    } else {
        result.problem = exportPicture(picture.image.image, outputPath);
    }
    return result;
}
