// Reading and decoding sprite sheets within the budgets that keep a hostile sheet from exhausting
// memory or time, and choosing the cell of a sheet that a layer shows from where the layer is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/pixels.h"
#include "core/random.h"

// Budgets that keep a hostile sheet from exhausting memory or time: bytes of one sheet file,
// pixels of one decoded sheet (4096 x 4096), and pixels decoded for one generation (one and a half
// such sheets; the shipped sheets have some 200,000 pixels in all).
inline constexpr std::size_t kMaxSheetFileBytes = 64u << 20;
inline constexpr std::uint64_t kMaxSheetPixels = 4096u * 4096u;
inline constexpr std::uint64_t kMaxDecodedSheetPixels = kMaxSheetPixels + kMaxSheetPixels / 2;

// A sheet file read, and where asked decoded, on any thread, before a generation's pixel budget is
// applied to it at its request (see admitSheet).
struct ReadSheet {
    bool readable = false;  // the file was read and its declared size is within a sheet's
    std::string refusal;    // why it was not, where a loader reports that
    std::optional<std::uint64_t> declared;
    std::string bytes;                     // the file, until it is decoded
    std::shared_ptr<const Pixels> pixels;  // the decoded pixels (empty where they do not decode); null before
};
// Reads the sheet file at path with the per-file budgets. Safe on any number of threads.
ReadSheet readSheet(const std::string& path);
// Decodes what readSheet read into pixels and lets the bytes go. Safe on any number of threads.
void decodeSheet(const std::string& path, ReadSheet& sheet);
// The pixels a request of the sheet gets within the `pixelsLeft` of its generation (lowered by them),
// decoding it first where that was not done: what loadSheetPixels gives. Empty pixels,
// with the reason in `refusal` where a loader reports one, stand for a sheet that shows the missing
// image.
std::shared_ptr<const Pixels> admitSheet(const std::string& path, ReadSheet& sheet, std::string& refusal,
                                         std::uint64_t& pixelsLeft);

// The whole cells of a sheet that a layer may show: `columns` x `rows` of them. Along a side that
// holds one cell or less there is no draw (the side's count is then 1); along a longer side there
// is one, even where it holds one whole cell only.
struct CellGrid {
    int columns = 1;
    int rows = 1;
    bool drawsColumn = false;
    bool drawsRow = false;
};
CellGrid cellGrid(int sheetWidth, int sheetHeight, int tileWidth, int tileHeight);

// The random cell of the grid that the layer at `layer` shows, its column drawn before its row, from
// the layer's own draws (CellDraw): the same layer gets the same cell whenever it is built.
struct CellPlace {
    int column = 0;
    int row = 0;
};
inline CellPlace drawCell(const CellGrid& grid, const LayerPlace& layer) {
    CellPlace place;
    if (!grid.drawsColumn && !grid.drawsRow) return place;
    CellDraw draw(layer);
    if (grid.drawsColumn) place.column = randomInt(draw, 0, grid.columns - 1);
    if (grid.drawsRow) place.row = randomInt(draw, 0, grid.rows - 1);
    return place;
}
