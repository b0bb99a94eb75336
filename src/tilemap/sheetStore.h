// Reading and decoding sprite sheets within the budgets that keep a hostile sheet from exhausting
// memory or time, and choosing the cell of a sheet that a layer shows from where the layer is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <raylib.h>

#include "core/pixels.h"
#include "core/random.h"

// Whether a decoded image can stand for its sheet: it has pixels and no side below 1. A sheet that
// fails this shows the missing image instead.
inline bool holdsPixels(const Image& image) { return image.data != nullptr && image.width >= 1 && image.height >= 1; }

// Budgets that keep a hostile sheet from exhausting memory or time: bytes of one sheet file,
// pixels of one decoded sheet (4096 x 4096), and pixels decoded for one generation (one and a half
// such sheets; the shipped sheets have some 200,000 pixels in all).
inline constexpr std::size_t kMaxSheetFileBytes = 64u << 20;
inline constexpr std::uint64_t kMaxSheetPixels = 4096u * 4096u;
inline constexpr std::uint64_t kMaxDecodedSheetPixels = kMaxSheetPixels + kMaxSheetPixels / 2;

// The image in the file at path, decoded as raylib's LoadImage decodes it (by the file's
// extension), but only from a regular file and only within the budgets above: an empty image
// otherwise. `refusal` receives why a file was refused, when it is one that a loader reports
// (a FIFO, a device, a sheet past a budget); a missing, unreadable or undecodable file, or a
// directory, gives no reason. `pixelsLeft` is the decoding budget left, lowered by this decode.
Image loadSheetImage(const std::string& path, std::string& refusal, std::uint64_t& pixelsLeft);
// The same with only the per-file budgets.
Image loadSheetImage(const std::string& path, std::string& refusal);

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
// decoding it first where that was not done: what loadSheetImage gives, as pixels. Empty pixels,
// with the reason in `refusal` where a loader reports one, stand for a sheet that shows the missing
// image.
std::shared_ptr<const Pixels> admitSheet(const std::string& path, ReadSheet& sheet, std::string& refusal,
                                         std::uint64_t& pixelsLeft);

// The cell of a sheet at (x, y) and of cellWidth x cellHeight pixels, clipped to the sheet as
// ImageCrop clips it, as a new image; the sheet itself is left as it is.
Image copyCell(const Image& sheet, int x, int y, int cellWidth, int cellHeight);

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
inline CellGrid cellGrid(const Image& sheet, int tileWidth, int tileHeight) {
    return cellGrid(sheet.width, sheet.height, tileWidth, tileHeight);
}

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
