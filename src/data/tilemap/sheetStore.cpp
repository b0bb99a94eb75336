#include "tilemap/sheetStore.h"

#include <utility>

#include "tilemap/imageDecode.h"

namespace {

constexpr SheetLimits kSheetLimits{kMaxSheetFileBytes, kMaxSheetPixels};

}  // namespace

ReadSheet readSheet(const std::string& path) {
    SheetBytes file;
    ReadSheet sheet;
    sheet.readable = readSheetBytes(path, kSheetLimits, file, sheet.refusal);
    sheet.declared = file.declared;
    sheet.bytes = std::move(file.bytes);
    return sheet;
}

void decodeSheet(const std::string& path, ReadSheet& sheet) {
    if (sheet.pixels != nullptr) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sheet.bytes.data());
    sheet.pixels = std::make_shared<const Pixels>(
        sheet.readable ? decodeSheetPixels(fileExtensionOf(path), bytes, sheet.bytes.size()) : Pixels());
    sheet.bytes = std::string();
}

std::shared_ptr<const Pixels> admitSheet(const std::string& path, ReadSheet& sheet, std::string& refusal,
                                         std::uint64_t& pixelsLeft) {
    static const auto kNone = std::make_shared<const Pixels>();
    refusal.clear();
    if (!sheet.readable) {
        refusal = sheet.refusal;
        return kNone;
    }
    if (!admitDeclaredPixels(path, sheet.declared, pixelsLeft, refusal)) return kNone;
    decodeSheet(path, sheet);
    if (!admitDecodedPixels(path, *sheet.pixels, kSheetLimits, pixelsLeft, refusal)) return kNone;
    return sheet.pixels;
}

CellGrid cellGrid(int sheetWidth, int sheetHeight, int tileWidth, int tileHeight) {
    CellGrid grid;
    grid.drawsColumn = sheetWidth > tileWidth;
    grid.drawsRow = sheetHeight > tileHeight;
    if (grid.drawsColumn) grid.columns = sheetWidth / tileWidth;
    if (grid.drawsRow) grid.rows = sheetHeight / tileHeight;
    return grid;
}
