// Decoded sprite sheets shared by the layers of one load, so that each sheet file is read and
// decoded once however many layers name it. The cell choice needs a sheet's size and the upload its
// pixels; neither needs the file read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <raylib.h>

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

// A sheet file read, and decoded, before its request: what is left to apply is the generation's pixel
// budget, in request order.
struct PreparedSheet {
    bool done = false;      // false where the request is to read the file itself
    bool readable = false;  // the file was read and its declared size is within a sheet's
    std::string refusal;    // why it was not, where a loader reports that
    std::optional<std::uint64_t> declared;
    std::string bytes;  // the file, while it is being read
    Image image{};      // the decoded image; empty where it could not be decoded
};

class SheetStore {
public:
    SheetStore() = default;
    ~SheetStore() { release(); }
    SheetStore(const SheetStore&) = delete;
    SheetStore& operator=(const SheetStore&) = delete;

    // The decoded sheet at sheetPath. Where that file cannot be read or holds no pixels, the image at
    // fallbackPath stands in (an empty image when neither can be read). Valid until the next release.
    const Image& sheet(const std::string& sheetPath, const std::string& fallbackPath);
    // Frees every decoded image, and every image decoded ahead that no request took. Whoever reads
    // ahead into the store must have stopped first.
    void release();
    // Reads and decodes the sheet file at path now, on the calling thread (any thread), for a later
    // request of it: the request then gives exactly what reading the file itself would give, its
    // budgets and refusals included. Does nothing for a file asked for or prepared already; what
    // one generation prepares stays within its decoding budget, and the rest is read at its request.
    void prepareAhead(const std::string& path);
    // Queues sheet files to prepare, after those queued before; prepareQueued prepares (on the
    // calling thread) what is queued, oldest first, until nothing is left, so that every thread
    // reading ahead works on the sheets asked for soonest.
    void queueAhead(const std::vector<std::string>& paths);
    void prepareQueued();
    // Prepares the oldest sheet queued, if any is; false when none is left.
    bool prepareNextQueued();

    // The slot of no sheet.
    static constexpr std::size_t kNoSlot = SIZE_MAX;
    // The slot of the sheet path of the latest request: a small number, the same for every request
    // of that path until the next release, and different for every other path; kNoSlot before the
    // first request. Lets users keep what they derive from a sheet by slot.
    std::size_t latestSlot() const { return lastShown == nullptr ? kNoSlot : lastShown->slot; }

    // Why sheets asked for since the last takeRefusals were refused, one line per sheet file (see
    // loadSheetImage); a loader reports them.
    bool hasRefusals() const { return !refusals.empty(); }
    std::vector<std::string> takeRefusals() { return std::move(refusals); }

    // The pixels one generation may decode (kMaxDecodedSheetPixels unless set); releases what is held.
    void setDecodeBudget(std::uint64_t pixels) {
        decodeBudget = pixels;
        release();
    }

    // Image decodes since construction, fallbacks included.
    std::size_t decodeCount() const { return decodes; }
    // Decoded images held now.
    std::size_t heldImages() const { return files.size(); }
    // Moves on at every release: what was derived from the images and slots of an earlier round is
    // stale.
    std::uint64_t round() const { return releases; }

private:
    // budgeted counts the decode against the generation's pixels; the fallback image is exempt, so
    // that it still stands in for the sheets refused once those pixels are used up.
    Image decode(const std::string& path, bool budgeted);
    const Image& decodedFile(const std::string& path, bool& readable, bool budgeted);
    // What prepareAhead made of the file, waiting for it where it is being made; nothing where it
    // was not prepared. The file is claimed either way, so that it is not prepared after.
    std::optional<PreparedSheet> takePrepared(const std::string& path);
    void dropPrepared();

    // The files prepared ahead, shared with the threads preparing them.
    struct Ahead {
        std::mutex mutex;
        std::unordered_map<std::string, std::future<PreparedSheet>> files;
        std::unordered_set<std::string> claimed;  // prepared, being prepared, or asked for
        std::uint64_t pixels = 0;                 // declared by the files decoded ahead
        std::deque<std::string> queue;            // to prepare; some may be claimed by now
    };
    std::unique_ptr<Ahead> ahead = std::make_unique<Ahead>();

    std::size_t decodes = 0;
    std::uint64_t releases = 0;
    std::uint64_t decodeBudget = kMaxDecodedSheetPixels;
    // Pixels that may still be decoded until the next release.
    std::uint64_t pixelsLeft = kMaxDecodedSheetPixels;
    std::vector<std::string> refusals;
    // Every decoded file by its path, unreadable ones as an empty image.
    std::unordered_map<std::string, Image> files;
    // What a requested sheet path shows (its own file's image, or the fallback's), and its slot.
    struct Shown {
        const Image* image = nullptr;
        std::size_t slot = 0;
    };
    std::unordered_map<std::string, Shown> shown;
    // The latest request, answered again without a lookup: neighbouring layers often share a sheet.
    std::string lastPath;
    Shown* lastShown = nullptr;
};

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
CellGrid cellGrid(const Image& sheet, int tileWidth, int tileHeight);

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

// The cell a layer shows: a random whole cell of its sheet, x drawn before y (no draw along a side
// that holds one cell), or (0, 0) with no draw for a layer that uses the sheet whole. The loader and
// the checker's pictures both choose through this, so one seed gives both the same cells.
struct LayerCell {
    int x = 0;
    int y = 0;
};
LayerCell chooseLayerCell(const Image& sheet, bool raw, int tileWidth, int tileHeight, const LayerPlace& layer);
