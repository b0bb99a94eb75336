// Decoded sprite sheets shared by the layers of one load, so that each sheet file is read and
// decoded once however many layers name it. The cell choice needs a sheet's size and the upload its
// pixels; neither needs the file read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include <raylib.h>

// Whether a decoded image can stand for its sheet: it has pixels and no side below 1. A sheet that
// fails this shows the missing image instead.
inline bool holdsPixels(const Image& image) { return image.data != nullptr && image.width >= 1 && image.height >= 1; }

class SheetStore {
public:
    SheetStore() = default;
    ~SheetStore() { release(); }
    SheetStore(const SheetStore&) = delete;
    SheetStore& operator=(const SheetStore&) = delete;

    // The decoded sheet at sheetPath. Where that file cannot be read or holds no pixels, the image at
    // fallbackPath stands in (an empty image when neither can be read). Valid until the next release.
    const Image& sheet(const std::string& sheetPath, const std::string& fallbackPath);
    // Frees every decoded image.
    void release();

    // The slot of no sheet.
    static constexpr std::size_t kNoSlot = SIZE_MAX;
    // The slot of the sheet path of the latest request: a small number, the same for every request
    // of that path until the next release, and different for every other path; kNoSlot before the
    // first request. Lets users keep what they derive from a sheet by slot.
    std::size_t latestSlot() const { return lastShown == nullptr ? kNoSlot : lastShown->slot; }

    // Image decodes since construction, fallbacks included.
    std::size_t decodeCount() const { return decodes; }
    // Decoded images held now.
    std::size_t heldImages() const { return files.size(); }

private:
    Image decode(const std::string& path);
    const Image& decodedFile(const std::string& path, bool& readable);

    std::size_t decodes = 0;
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
