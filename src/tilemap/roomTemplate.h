// A room file read once into what every room made from it shares: its header, its tiles with their
// places and properties, and their layers as sheet indices and raw flags. A room built from a
// template only draws the random cell of each layer and holds one picture id per layer, so a
// file chosen for many rooms is read into tiles once per generation, and its tiles are stored once.
//
// Reading a file can stop part-way (a bad entry, a row past the bounds): the template then keeps
// what the loader keeps (the header fields read before the failure, the rows completed before the
// failing one) and also the tiles of the failing row built before the failure, since a loader draws
// their cells before it drops them. Instantiating replays the tiles in the order the loader builds
// them, so that a room made from a template draws exactly the random numbers, and shows exactly
// the pictures, that reading its file directly would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <raylib.h>
#include <nlohmann/json.hpp>

#include "tilemap/sheetStore.h"
#include "tilemap/tile.h"

struct RoomTemplate {
    struct Layer {
        std::uint32_t sheet = 0;  // index into sheetPaths
        bool raw = false;         // the sheet is used whole
    };
    struct TemplateTile {
        int index = 0;                 // row * map width + column
        int column = 0;                // from 0 at the left
        int row = 0;                   // from 0 at the top; rows are never skipped, so also the row's place in `rows`
        int exit = -1;                 // door direction, -1 for none
        std::uint32_t firstLayer = 0;  // into layers
        std::uint32_t layerCount = 0;
    };

    // The header fields read, in the order the loader reads them: "size" (width, height),
    // "sizeTile" (tileWidth, tileHeight), "defaultTexture"; headerFields of them were read.
    static constexpr int kHeaderFields = 5;
    int headerFields = 0;
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    std::string defaultTexture;

    // The tiles of the kept rows in drawing order (row by row, each row in the order its tiles were
    // placed), then those of the failing row that were built before the failure. Each tile's layers
    // follow the previous tile's in `layers`.
    std::vector<TemplateTile> tiles;
    std::vector<Layer> layers;
    // rowStarts[r] is the first tile of kept row r; one more entry closes the last row.
    std::vector<std::uint32_t> rowStarts{0};
    // Every tile of `tiles` in the order the loader builds them.
    std::vector<std::uint32_t> buildOrder;
    // The distinct sheet paths the layers name, as written, in order of first use.
    std::vector<std::string> sheetPaths;

    // Why reading stopped part-way; failed is false for a file read to its end.
    bool failed = false;
    std::string failure;

    std::size_t keptRows() const { return rowStarts.size() - 1; }
    std::size_t keptTiles() const { return rowStarts.back(); }
    // Layers of the kept rows before row r (r up to keptRows()).
    std::size_t layersBeforeRow(std::size_t row) const;

    // The tile at `tile` (an index into tiles) as a Tile without images.
    Tile tileAt(std::size_t tile) const;
};

// Reads a parsed room file into a template by the loader's rules (see mapFile). Raises nothing: a
// failure is kept in the template.
RoomTemplate buildRoomTemplate(const nlohmann::json& document);
// The template of a room file in the plain form (see plainRoomText.h) read from its text, equal to
// what parsing the text and buildRoomTemplate give; nothing for any other text, and for a plain file
// the loader would stop reading part-way, which are left to buildRoomTemplate.
std::optional<RoomTemplate> buildPlainRoomTemplate(std::string_view text);
// A template holding these rows, each tile with as many layers as it has images (or sprites), named by its
// sprites and raw flags where it has them; built in drawing order. The header is left unread.
RoomTemplate templateOfRows(const std::vector<std::vector<Tile>>& rows);

// The templates of the room files of one generation, each built once from the document store's
// parse of its file, with the sheets their layers name looked up once per generation.
class RoomTemplates {
public:
    // Grids up to this many cells keep their cells' pictures by place (see Sheet::cells).
    static constexpr int kMaxKeptCells = 4096;
    // A sheet as the sheet store gave it, its image, and what the layers of the generation's
    // templates of one tile size found for it: the cell grid at that size, and the picture id (in
    // the generation's LayerPictures) of each cell (by row * columns + column) once a layer has
    // shown it. A picture is known by its sheet and place, so templates of one tile size share it.
    struct Sheet {
        const Image* image = nullptr;  // null until looked up
        CellGrid grid;
        std::vector<std::uint32_t> cells;  // empty for a larger grid; 0 where not found yet
        std::uint32_t whole = 0;           // the sheet used whole; 0 until found
        // Where the picture of the cell at `place` is kept in `cells` (when they are kept).
        std::size_t cellIndex(CellPlace place) const {
            return static_cast<std::size_t>(place.row) * static_cast<std::size_t>(grid.columns) +
                   static_cast<std::size_t>(place.column);
        }
        // The size of the cell pictures found, while they all have one (-1 before the first).
        int cellWidth = -1;
        int cellHeight = -1;
        bool mixedCells = false;
        void noteCell(int width, int height) {
            if (cellWidth < 0) {
                cellWidth = width;
                cellHeight = height;
            } else if (width != cellWidth || height != cellHeight) {
                mixedCells = true;
            }
        }
    };
    struct Entry {
        std::shared_ptr<const RoomTemplate> room;
        // By the template's sheet index (once bound by bindSheets), found for the load context the
        // templates belong to, and released with it.
        std::vector<Sheet*> sheets;
        // What the tiles of a room made from it cover, once one was made with every layer shown
        // from its sheet: the same for every such room while no sheet of it has cells of two sizes.
        bool extentKnown = false;
        Rectangle extent{0.0f, 0.0f, 0.0f, 0.0f};
        bool sheetsHaveOneCellSize() const {
            for (const Sheet* sheet : sheets) {
                if (sheet->mixedCells) return false;
            }
            return true;
        }
    };

    // The entry of the room file at path, its template built on the first request from `parse`'s
    // document, which may raise (the request then keeps nothing, and the next one parses again).
    // A template offered for the file is taken in place of building one, once `parse` has succeeded;
    // `parse` gives null only for a file whose template was offered instead of its document.
    template <typename Parse>
    Entry& entry(const std::string& path, const Parse& parse) {
        if (const auto known = entries.find(path); known != entries.end()) return known->second;
        const nlohmann::json* document = parse(path);
        std::shared_ptr<const RoomTemplate> room = takeOffered(path);
        if (room == nullptr) {
            if (document == nullptr) throw std::logic_error(path + " was read ahead but its template is gone");
            room = std::make_shared<const RoomTemplate>(buildRoomTemplate(*document));
        }
        ++builds;
        Entry& made = entries[path];
        made.room = std::move(room);
        return made;
    }
    // The entry of the room file at path where its template is built already; null otherwise.
    Entry* find(const std::string& path) {
        const auto known = entries.find(path);
        return known == entries.end() ? nullptr : &known->second;
    }
    // Binds the entry's sheets: the Sheet of each of its template's sheet paths at its tile size.
    void bindSheets(Entry& entry);
    // Forgets every template and sheet, offered templates included; rooms made from them keep
    // theirs. Whoever offers templates must have stopped first.
    void release();
    // The template built from the document of the file at path, as parsing it for its request gives
    // it, offered from any thread for that request.
    void offer(const std::string& path, std::shared_ptr<const RoomTemplate> room);

    // Templates built since construction.
    std::size_t buildCount() const { return builds; }
    std::size_t heldTemplates() const { return entries.size(); }

private:
    std::shared_ptr<const RoomTemplate> takeOffered(const std::string& path);

    std::unordered_map<std::string, Entry> entries;
    // By sheet path, then tile size (a path has one or a few); nodes keep their place, so entries
    // point to them.
    struct SizedSheet {
        int tileWidth;
        int tileHeight;
        Sheet sheet;
    };
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };
    std::unordered_map<std::string, std::list<SizedSheet>, PathHash, std::equal_to<>> sheets;
    std::size_t builds = 0;
    std::mutex offeredMutex;
    std::unordered_map<std::string, std::shared_ptr<const RoomTemplate>> offered;
};
