// A room file read once into what every room made from it shares: its header, its tiles with their
// places and properties, and their layers as sheet indices and raw flags. A room built from a
// template only draws the random cell of each layer and holds one picture id per layer, so a
// file chosen for many rooms is read into tiles once per generation, and its tiles are stored once.
//
// Reading a file can stop part-way (a bad entry, a row past the bounds): the template then keeps
// what the loader keeps (the header fields read before the failure, the rows completed before the
// failing one) and also the tiles of the failing row built before the failure, since a loader
// builds their pictures before it drops them. Furnishing builds the tiles in the order the loader
// builds them, so that a room made from a template makes its pictures in the order, and within the
// budgets, that reading its file directly would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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
