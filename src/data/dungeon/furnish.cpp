#include "dungeon/furnish.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>

#include "core/colorTerm.h"
#include "core/dataFile.h"
#include "core/dataPaths.h"
#include "core/jsonRead.h"
#include "tilemap/plainRoomText.h"

const RoomTemplate& FurnishedRoom::header() const {
    static const RoomTemplate kUnread;
    return roomTemplate != nullptr ? *roomTemplate : kUnread;
}

bool ConsoleLine::operator==(const ConsoleLine& other) const {
    return std::string_view(colour) == other.colour && text == other.text;
}

namespace {

// --- Reading and building the room files ---

// One distinct room file, as read and built into its template.
struct RoomFile {
    std::string path;
    // Left out of reading: a regular file past the byte budget of the files before it, which its
    // first request refuses anyway.
    bool pastBudget = false;
    std::size_t statedBytes = 0;
    std::optional<dataFile::Problem> problem;
    std::string text;  // until built
    std::size_t bytes = 0;
    std::shared_ptr<const RoomTemplate> room;  // null where the text does not parse
    std::string parseFailure;
    bool charged = false;  // its bytes counted once for good: it parsed
};

// Each file once, in order of first request; `fileOf` receives each request's file.
std::vector<RoomFile> distinctFiles(const std::vector<RoomRequest>& rooms, std::size_t byteBudget,
                                    std::vector<std::size_t>& fileOf) {
    std::vector<RoomFile> files;
    std::unordered_map<std::string_view, std::size_t> indexOf;
    fileOf.reserve(rooms.size());
    // Files that cannot all be held within the budget are not read ahead of their requests: every
    // file requested before one left out is charged at least its size by then, so the left-out one's
    // own request is refused without reading it.
    std::size_t readBytes = 0;
    for (const RoomRequest& room : rooms) {
        const auto [known, added] = indexOf.try_emplace(room.file, files.size());
        fileOf.push_back(known->second);
        if (!added) continue;
        RoomFile& file = files.emplace_back();
        file.path = room.file;
        struct stat status {};
        if (stat(file.path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            file.statedBytes = static_cast<std::size_t>(status.st_size);
            // A file too long to read at all is read to say so.
            file.pastBudget = file.statedBytes <= mapFile::kMaxRoomFileBytes &&
                              file.statedBytes > byteBudget - std::min(byteBudget, readBytes);
            if (!file.pastBudget) readBytes += file.statedBytes;
        }
    }
    return files;
}

void readRoomFile(RoomFile& file) {
    if (file.pastBudget) return;
    file.problem = dataFile::readAll(file.path, file.text, mapFile::kMaxRoomFileBytes, "a room file");
    file.bytes = file.text.size();
}

// A file in the plain form is read from its text into its template, without a parsed document.
void buildRoomFile(RoomFile& file) {
    if (file.pastBudget || file.problem) return;
    std::string text = std::move(file.text);
    if (std::optional<RoomTemplate> plain = buildPlainRoomTemplate(text)) {
        file.room = std::make_shared<const RoomTemplate>(std::move(*plain));
        return;
    }
    try {
        const nlohmann::json document = jsonRead::parseText(text);
        file.room = std::make_shared<const RoomTemplate>(buildRoomTemplate(document));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        file.parseFailure = error.what();
    }
}

// --- Sheets ---

// One distinct sheet path, as read and decoded.
struct SheetFile {
    std::string path;
    bool readAhead = false;    // within the bytes read ahead; the rest is read at its request
    bool decodeAhead = false;  // within the pixels decoded ahead
    ReadSheet read;
    // At its request: what it shows (its own pixels, or the missing image's), once requested.
    bool requested = false;
    std::shared_ptr<const Pixels> shown;
};

// A sheet at one tile size: its cell grid and the pictures of its cells once shown.
struct SheetGrid {
    std::uint32_t sheet = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    CellGrid guessed;  // from the pixels decoded ahead (or the missing image's), before any budget
    CellGrid grid;     // from what the sheet shows once requested
    bool settled = false;
    std::uint32_t firstSlot = UINT32_MAX;  // of its pictures by cell (see drawCells); none for a large grid
    std::vector<std::uint32_t> cells;      // picture id by cell; empty for a large grid; 0 where not shown yet
    std::uint32_t whole = 0;
    std::size_t cellIndex(CellPlace place) const {
        return static_cast<std::size_t>(place.row) * static_cast<std::size_t>(grid.columns) +
               static_cast<std::size_t>(place.column);
    }
};

// Grids up to this many cells keep their cells' pictures by place.
constexpr long long kMaxKeptCells = 4096;
constexpr std::uint32_t kNoSlot = UINT32_MAX;

bool sameGrid(const CellGrid& a, const CellGrid& b) {
    return a.columns == b.columns && a.rows == b.rows && a.drawsColumn == b.drawsColumn && a.drawsRow == b.drawsRow;
}

CellGrid gridOf(const Pixels& pixels, int tileWidth, int tileHeight) {
    return cellGrid(pixels.width, pixels.height, tileWidth, tileHeight);
}

// The cell of a layer, as an index into its grid's cells (columns x rows); 0 for a layer used whole.
std::uint32_t cellNumber(const CellGrid& grid, const LayerPlace& place) {
    const CellPlace cell = drawCell(grid, place);
    return static_cast<std::uint32_t>(static_cast<long long>(cell.row) * grid.columns + cell.column);
}

CellPlace placeOfNumber(const CellGrid& grid, std::uint32_t number) {
    return CellPlace{static_cast<int>(number % static_cast<std::uint32_t>(grid.columns)),
                     static_cast<int>(number / static_cast<std::uint32_t>(grid.columns))};
}

// Puts the missing image, read as a sheet so that no kind of file can block, first in the pictures;
// the line says why it could not be read.
std::vector<ConsoleLine> addMissing(LayerPictures& pictures, const ReadSheet& read) {
    std::vector<ConsoleLine> lines;
    if (!read.refusal.empty()) lines.push_back(ConsoleLine{ColorTerm::Red, kImageFailureLine + read.refusal});
    const std::shared_ptr<const Pixels> missing =
        read.pixels != nullptr ? read.pixels : std::make_shared<const Pixels>();
    pictures.add(LayerPictures::kMissingKey, LayerPictures::kMissingKey, missing, 0, 0, missing->width,
                 missing->height);
    return lines;
}

// --- The furnishing as a whole ---

class Furnishing {
public:
    Furnishing(const std::vector<RoomRequest>& rooms, LayerPictures& pictures, WorkCrew& crew,
               const FurnishBudgets& budgets, const std::string& missingTexturePath, const FurnishProbe& probe)
        : requests(rooms),
          pictures(pictures),
          crew(crew),
          budgets(budgets),
          missingPath(missingTexturePath.empty() ? std::string(kMissingTexturePath) : missingTexturePath),
          probe(probe),
          budget(budgets.build),
          bytesLeft(budgets.roomBytes),
          pixelsLeft(budgets.decodedPixels) {}

    FurnishedDungeon run() {
        if (requests.empty()) return {};
        readFiles();
        buildFiles();
        readSheets();
        decodeSheets();
        drawCells();
        rooms.reserve(requests.size());
        consoles.resize(requests.size());
        for (std::size_t room = 0; room < requests.size(); ++room) furnishRoom(room);
        measureRooms();
        FurnishedDungeon dungeon;
        dungeon.console = std::move(preamble);
        dungeon.roomFilesRead = static_cast<std::size_t>(
            std::count_if(files.begin(), files.end(), [](const RoomFile& file) { return !file.pastBudget; }));
        dungeon.sheetsRead = static_cast<std::size_t>(std::count_if(
            sheets.begin(), sheets.end(), [](const SheetFile& sheet) { return sheet.readAhead || sheet.requested; }));
        dungeon.rooms.reserve(rooms.size());
        for (FurnishedRoom& room : rooms)
            dungeon.rooms.push_back(std::make_shared<const FurnishedRoom>(std::move(room)));
        dungeon.roomConsole = std::move(consoles);
        return dungeon;
    }

private:
    void step(FurnishStep at) const {
        if (probe) probe(at);
    }

    // Phase 1: every distinct room file read, within the byte budget.
    void readFiles() {
        files = distinctFiles(requests, budgets.roomBytes, fileOf);
        crew.parallelFor(files.size(), [this](std::size_t file) {
            step(FurnishStep::Reading);
            readRoomFile(files[file]);
        });
    }

    // Phase 2: each file read built into its template.
    void buildFiles() {
        crew.parallelFor(files.size(), [this](std::size_t file) {
            step(FurnishStep::Building);
            buildRoomFile(files[file]);
        });
        // Each template's sheets at its tile size, in order of first use; the missing image first.
        sheetOfPath.emplace(missingPath, 0);
        sheets.emplace_back().path = missingPath;
        gridsOfFile.resize(files.size());
        for (std::size_t file = 0; file < files.size(); ++file) {
            if (files[file].room == nullptr) continue;
            const RoomTemplate& room = *files[file].room;
            for (const std::string& path : room.sheetPaths) gridsOfFile[file].push_back(gridFor(path, room));
        }
    }

    std::uint32_t gridFor(const std::string& path, const RoomTemplate& room) {
        auto [sheet, added] = sheetOfPath.try_emplace(path, static_cast<std::uint32_t>(sheets.size()));
        if (added) sheets.emplace_back().path = path;
        for (std::uint32_t grid : gridsOfSheet[sheet->second]) {
            if (grids[grid].tileWidth == room.tileWidth && grids[grid].tileHeight == room.tileHeight) return grid;
        }
        const auto grid = static_cast<std::uint32_t>(grids.size());
        SheetGrid& made = grids.emplace_back();
        made.sheet = sheet->second;
        made.tileWidth = room.tileWidth;
        made.tileHeight = room.tileHeight;
        gridsOfSheet[sheet->second].push_back(grid);
        return grid;
    }

    // Phase 3: the sheet files read, as many as one sheet's bytes in all, in order of first use; the
    // others are read at their request.
    void readSheets() {
        std::size_t bytes = 0;
        for (SheetFile& sheet : sheets) {
            struct stat status {};
            if (stat(sheet.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
                sheet.readAhead = true;  // read to learn why it cannot be: nothing is held
                continue;
            }
            const auto size = static_cast<std::size_t>(status.st_size);
            sheet.readAhead = size <= kMaxSheetFileBytes - std::min(kMaxSheetFileBytes, bytes);
            if (sheet.readAhead) bytes += size;
        }
        crew.parallelFor(sheets.size(), [this](std::size_t sheet) {
            step(FurnishStep::Decoding);
            if (sheets[sheet].readAhead) sheets[sheet].read = readSheet(sheets[sheet].path);
        });
    }

    // Phase 4: the sheets read decoded, as many pixels as the budget holds in order of first use
    // (the missing image, which no budget holds, first); the others are decoded at their request.
    void decodeSheets() {
        std::uint64_t pixels = 0;
        for (std::size_t index = 0; index < sheets.size(); ++index) {
            const ReadSheet& read = sheets[index].read;
            if (!read.readable) continue;
            if (index == 0) {
                sheets[index].decodeAhead = true;
                continue;
            }
            // A sheet whose header gives no size is decoded at its request.
            if (!read.declared || *read.declared > budgets.decodedPixels - std::min(budgets.decodedPixels, pixels))
                continue;
            sheets[index].decodeAhead = true;
            pixels += *read.declared;
        }
        crew.parallelFor(sheets.size(), [this](std::size_t sheet) {
            step(FurnishStep::Decoding);
            if (sheets[sheet].decodeAhead) decodeSheet(sheets[sheet].path, sheets[sheet].read);
        });
        // The missing image is read as a sheet, so that no kind of file can block here.
        if (sheets[0].read.pixels == nullptr) sheets[0].read.pixels = std::make_shared<const Pixels>();
        missing = sheets[0].read.pixels;
        if (pictures.empty() || pictures.entries().front().key != LayerPictures::kMissingKey)
            preamble = addMissing(pictures, sheets[0].read);
        missingId = pictures.find(LayerPictures::kMissingKey);
        for (SheetGrid& grid : grids) {
            const SheetFile& sheet = sheets[grid.sheet];
            const bool decoded = sheet.read.pixels != nullptr && !sheet.read.pixels->empty();
            grid.guessed = gridOf(decoded ? *sheet.read.pixels : *missing, grid.tileWidth, grid.tileHeight);
        }
    }

    // Phase 5: every room's layers given the cells their places draw, in the grids guessed from the
    // sheets decoded (the budgets, applied next, rarely change a grid).
    void drawCells() {
        // Each kept cell of every grid, and each grid used whole, has a slot of its own for the
        // picture it shows once the pass in request order has made it.
        std::size_t slotCount = 0;
        for (SheetGrid& grid : grids) {
            const long long kept = static_cast<long long>(grid.guessed.columns) * grid.guessed.rows;
            if (kept > kMaxKeptCells) continue;
            grid.firstSlot = static_cast<std::uint32_t>(slotCount);
            slotCount += static_cast<std::size_t>(kept) + 1;  // the last for the sheet used whole
        }
        slotIds.assign(slotCount, 0);
        cells.resize(requests.size());
        slots.resize(requests.size());
        crew.parallelFor(requests.size(), [this](std::size_t request) {
            step(FurnishStep::Placing);
            const RoomFile& file = files[fileOf[request]];
            if (file.room == nullptr) return;
            const RoomTemplate& room = *file.room;
            const std::vector<std::uint32_t>& gridOfSheet = gridsOfFile[fileOf[request]];
            std::vector<std::uint32_t>& drawn = cells[request];
            std::vector<std::uint32_t>& slotOf = slots[request];
            drawn.assign(room.layers.size(), 0);
            slotOf.assign(room.layers.size(), kNoSlot);
            for (const RoomTemplate::TemplateTile& tile : room.tiles) {
                for (std::uint32_t layer = 0; layer < tile.layerCount; ++layer) {
                    const std::uint32_t index = tile.firstLayer + layer;
                    const RoomTemplate::Layer record = room.layers[index];
                    const SheetGrid& grid = grids[gridOfSheet[record.sheet]];
                    const std::uint32_t cell =
                        record.raw ? 0
                                   : cellNumber(grid.guessed,
                                                LayerPlace{requests[request].origin, tile.column, tile.row, layer});
                    drawn[index] = cell;
                    if (grid.firstSlot == kNoSlot) continue;
                    const auto kept = static_cast<std::uint32_t>(grid.guessed.columns * grid.guessed.rows);
                    slotOf[index] = grid.firstSlot + (record.raw ? kept : cell);
                }
            }
        });
    }

    // --- Phase 6, in request order: the budgets, the pictures and the console lines ---

    void line(FurnishedRoom& room, const char* colour, std::string text) {
        // The room is the element of `rooms` of its request, as are its lines in `consoles`.
        consoles[static_cast<std::size_t>(&room - rooms.data())].push_back(ConsoleLine{colour, std::move(text)});
    }

    // The first request of a sheet: the pixel budget applied, its refusal (and the missing image's,
    // when it first stands in) said.
    void requestSheet(FurnishedRoom& room, SheetFile& sheet) {
        sheet.requested = true;
        if (!sheet.readAhead) sheet.read = readSheet(sheet.path);
        std::string refusal;
        std::shared_ptr<const Pixels> own = admitSheet(sheet.path, sheet.read, refusal, pixelsLeft);
        if (!refusal.empty()) line(room, ColorTerm::Red, kImageFailureLine + refusal);
        if (!own->empty()) {
            sheet.shown = std::move(own);
            return;
        }
        if (!missingRequested) {
            missingRequested = true;
            if (!sheets[0].read.refusal.empty()) line(room, ColorTerm::Red, kImageFailureLine + sheets[0].read.refusal);
        }
        sheet.shown = missing;
    }

    std::uint32_t pictureOf(const SheetFile& sheet, const SheetGrid& grid, int x, int y, bool raw) {
        writeCacheKey(key, sheet.path, x, y, raw);
        if (const std::uint32_t known = pictures.find(key); known != 0) return known;
        budget.chargeTexture();
        const Pixels& pixels = *sheet.shown;
        return raw ? pictures.add(key, sheet.path, sheet.shown, 0, 0, pixels.width, pixels.height)
                   : pictures.add(key, sheet.path, sheet.shown, x, y, grid.tileWidth, grid.tileHeight);
    }

    // The picture of one layer; an error fails the layer alone, which shows the missing image, and a
    // used-up budget fails the room.
    std::uint32_t layerPicture(FurnishedRoom& room, std::uint32_t gridIndex, bool raw, std::uint32_t drawnCell,
                               const LayerPlace& place) {
        SheetGrid& grid = grids[gridIndex];
        SheetFile& sheet = sheets[grid.sheet];
        try {
            if (!sheet.requested) requestSheet(room, sheet);
            if (!grid.settled) {
                grid.grid = gridOf(*sheet.shown, grid.tileWidth, grid.tileHeight);
                grid.settled = true;
                if (grid.grid.columns * static_cast<long long>(grid.grid.rows) <= kMaxKeptCells)
                    grid.cells.assign(static_cast<std::size_t>(grid.grid.columns * grid.grid.rows), 0);
            }
            if (raw) {
                if (grid.whole == 0) grid.whole = pictureOf(sheet, grid, 0, 0, true);
                return grid.whole;
            }
            const CellPlace cell =
                sameGrid(grid.grid, grid.guessed) ? placeOfNumber(grid.grid, drawnCell) : drawCell(grid.grid, place);
            const std::size_t index = grid.cellIndex(cell);
            if (index < grid.cells.size() && grid.cells[index] != 0) return grid.cells[index];
            const std::uint32_t id =
                pictureOf(sheet, grid, cell.column * grid.tileWidth, cell.row * grid.tileHeight, false);
            if (index < grid.cells.size()) grid.cells[index] = id;
            return id;
        } catch (const BudgetExceeded&) {
            throw;
        } catch (const std::exception& error) {
            line(room, ColorTerm::Red, kImageFailureLine + std::string(error.what()));
            return missingId;
        }
    }

    // Why the request's file gives no template, or nothing where it does; charges the byte budget.
    std::optional<std::string> fileFailure(RoomFile& file) {
        if (file.problem) return dataFile::cannotOpen(file.path, *file.problem);
        const std::size_t bytes = file.pastBudget ? file.statedBytes : file.bytes;
        // A file that parses is charged once; one that does not is read again, and charged again,
        // at every request.
        if (!file.charged) {
            if (file.pastBudget || bytes > bytesLeft) {
                return file.path + " is not read: the room files of this dungeon have used up their budget of " +
                       std::to_string(budgets.roomBytes) + " bytes";
            }
            bytesLeft -= bytes;
            file.charged = file.room != nullptr;
        }
        if (file.room == nullptr) return file.parseFailure;
        return std::nullopt;
    }

    void furnishRoom(std::size_t request) {
        FurnishedRoom& room = rooms.emplace_back();
        room.path = requests[request].file;
        line(room, ColorTerm::Blue, "[LOAD MAP] loading new map : " + room.path);
        budget.startRoom();
        RoomFile& file = files[fileOf[request]];
        try {
            if (const std::optional<std::string> failure = fileFailure(file)) {
                line(room, ColorTerm::Red, "[LOAD MAP] IMPOSSIBLE TO LOAD MAP : " + *failure);
                return;
            }
            const RoomTemplate& made = *file.room;
            room.roomTemplate = file.room;
            buildLayers(room, request, made);
            if (made.failed) {
                line(room, ColorTerm::Red, "[LOAD MAP] IMPOSSIBLE TO LOAD MAP : " + made.failure);
            } else {
                room.loaded = true;
                line(room, ColorTerm::Green, "[LOAD MAP] Succes to load : " + room.path);
            }
        } catch (const BudgetExceeded& error) {
            room.stoppedByBudget = true;
            line(room, ColorTerm::Red, std::string("[LOAD MAP] IMPOSSIBLE TO LOAD MAP : ") + error.what());
        }
        if (room.roomTemplate != nullptr) room.pictureIds.resize(room.roomTemplate->layersBeforeRow(room.keptRows));
    }

    // The template's tiles in the loader's order (see initTile); raises BudgetExceeded with keptRows
    // at the row of the tile that used a budget up.
    void buildLayers(FurnishedRoom& room, std::size_t request, const RoomTemplate& made) {
        room.pictureIds.assign(made.layers.size(), 0);
        room.keptRows = 0;
        // Where the budgets hold the whole room it is charged at once, and what a failure leaves
        // unbuilt given back; otherwise each tile is charged as it is built.
        const bool chargedWhole = budget.chargeAll(made.buildOrder.size(), made.layers.size());
        std::size_t tilesBuilt = 0;
        std::size_t layersBuilt = 0;
        try {
            for (const std::uint32_t place : made.buildOrder) {
                const RoomTemplate::TemplateTile& tile = made.tiles[place];
                room.keptRows = static_cast<std::size_t>(tile.row);
                ++tilesBuilt;
                layersBuilt += tile.layerCount;
                initTile(room, request, tile, chargedWhole);
            }
        } catch (...) {
            if (chargedWhole) budget.refund(made.buildOrder.size() - tilesBuilt, made.layers.size() - layersBuilt);
            throw;
        }
        room.keptRows = made.keptRows();
    }

    // One tile of the room: charged (unless the room was charged whole) before its layers are built.
    void initTile(FurnishedRoom& room, std::size_t request, const RoomTemplate::TemplateTile& tile, bool chargedWhole) {
        if (!chargedWhole) budget.charge(tile.layerCount);
        generateTextureTile(room, request, tile);
    }

    // The picture of each layer of a tile, in layer order: the cell its place drew of its sheet, or
    // the whole sheet.
    void generateTextureTile(FurnishedRoom& room, std::size_t request, const RoomTemplate::TemplateTile& tile) {
        const RoomTemplate& made = *room.roomTemplate;
        const std::vector<std::uint32_t>& gridOfSheet = gridsOfFile[fileOf[request]];
        const std::vector<std::uint32_t>& drawn = cells[request];
        const std::vector<std::uint32_t>& slotOf = slots[request];
        for (std::uint32_t layer = 0; layer < tile.layerCount; ++layer) {
            const std::uint32_t index = tile.firstLayer + layer;
            // The common case first: a picture this pass made already for the layer's cell.
            const std::uint32_t slot = slotOf[index];
            if (slot != kNoSlot && slotIds[slot] != 0) {
                room.pictureIds[index] = slotIds[slot];
                continue;
            }
            const RoomTemplate::Layer record = made.layers[index];
            const SheetGrid& grid = grids[gridOfSheet[record.sheet]];
            const std::uint32_t id = layerPicture(room, gridOfSheet[record.sheet], record.raw, drawn[index],
                                                  LayerPlace{requests[request].origin, tile.column, tile.row, layer});
            room.pictureIds[index] = id;
            // A slot holds what its cell shows once the sheet's grid is the one its cells were drawn
            // in; a layer that failed shows the missing image and is tried again next time.
            if (slot != kNoSlot && id != missingId && sameGrid(grid.grid, grid.guessed)) slotIds[slot] = id;
        }
    }

    // Phase 7: what each room's tiles cover as drawn.
    void measureRooms() {
        crew.parallelFor(rooms.size(),
                         [this](std::size_t index) { rooms[index].extent = drawnExtent(rooms[index], pictures); });
    }

    const std::vector<RoomRequest>& requests;
    LayerPictures& pictures;
    WorkCrew& crew;
    const FurnishBudgets& budgets;
    const std::string missingPath;
    const FurnishProbe& probe;

    std::vector<RoomFile> files;
    std::vector<std::size_t> fileOf;  // by request
    std::vector<SheetFile> sheets;    // the missing image first
    std::unordered_map<std::string, std::uint32_t> sheetOfPath;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> gridsOfSheet;
    std::vector<SheetGrid> grids;
    std::vector<std::vector<std::uint32_t>> gridsOfFile;  // by file, then template sheet index
    std::vector<std::vector<std::uint32_t>> cells;        // by request, then template layer
    std::vector<std::vector<std::uint32_t>> slots;        // likewise: the slot of each layer's picture
    std::vector<std::uint32_t> slotIds;                   // the picture of each slot; 0 until made
    std::shared_ptr<const Pixels> missing;
    std::uint32_t missingId = 0;
    bool missingRequested = false;

    BuildBudget budget;
    std::size_t bytesLeft = 0;
    std::uint64_t pixelsLeft;
    std::string key;  // storage reused for every picture key
    std::vector<ConsoleLine> preamble;
    std::vector<FurnishedRoom> rooms;
    std::vector<std::vector<ConsoleLine>> consoles;  // by request
};

}  // namespace

DrawnExtent drawnExtent(const FurnishedRoom& room, const LayerPictures& pictures) {
    bool any = false;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    const std::size_t shown = room.tileCount();
    for (std::size_t place = 0; place < shown; ++place) {
        const RoomTemplate::TemplateTile& tile = room.roomTemplate->tiles[place];
        if (tile.layerCount == 0) continue;
        const float x = static_cast<float>(tile.column * room.roomTemplate->tileWidth);
        const float y = static_cast<float>(tile.row * room.roomTemplate->tileHeight);
        // Every layer of a tile starts at its corner: only the far edges differ from layer to layer.
        int width = 0;
        int height = 0;
        for (std::uint32_t layer = 0; layer < tile.layerCount; ++layer) {
            const std::uint32_t id = room.pictureIds[tile.firstLayer + layer];
            if (id == 0 || id > pictures.size()) continue;
            const LayerImage& image = pictures.image(id);
            width = std::max(width, image.width);
            height = std::max(height, image.height);
        }
        const float tileRight = x + static_cast<float>(width);
        const float tileBottom = y + static_cast<float>(height);
        left = any ? std::min(left, x) : x;
        top = any ? std::min(top, y) : y;
        right = any ? std::max(right, tileRight) : tileRight;
        bottom = any ? std::max(bottom, tileBottom) : tileBottom;
        any = true;
    }
    return DrawnExtent{left, top, right - left, bottom - top};
}

std::vector<ConsoleLine> addMissingPicture(LayerPictures& pictures, const std::string& missingTexturePath) {
    if (!pictures.empty() && pictures.entries().front().key == LayerPictures::kMissingKey) return {};
    ReadSheet read = readSheet(missingTexturePath);
    decodeSheet(missingTexturePath, read);
    return addMissing(pictures, read);
}

FurnishedDungeon furnish(const std::vector<RoomRequest>& rooms, LayerPictures& pictures, WorkCrew& crew,
                         const FurnishBudgets& budgets, const std::string& missingTexturePath,
                         const FurnishProbe& probe) {
    return Furnishing(rooms, pictures, crew, budgets, missingTexturePath, probe).run();
}

std::vector<RoomRequest> roomRequests(const DungeonPlan& plan) {
    std::vector<RoomRequest> requests;
    requests.reserve(plan.rooms.size());
    for (const DungeonPlan::Room& room : plan.rooms)
        requests.push_back(RoomRequest{room.file, RoomOrigin{plan.seed, room.cell.x, room.cell.y}});
    return requests;
}
