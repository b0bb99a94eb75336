#include "tilemap/sheetStore.h"

#include <algorithm>
#include <optional>

#include "core/dataFile.h"
#include "core/random.h"
#include "tilemap/imageDecode.h"

namespace {

std::string fileExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

// The checks that need no budget of the generation: a file that can be read, and a declared size
// within what one sheet may hold. False, with the reason in `refusal` where a loader reports one.
bool readSheetFile(const std::string& path, ReadSheet& file) {
    if (const std::optional<dataFile::Problem> problem =
            dataFile::readAll(path, file.bytes, kMaxSheetFileBytes, "a sheet")) {
        // A missing or unreadable sheet, a directory included, shows the missing image without a
        // word; a FIFO, device or socket (which reading could block on) or an overlong file is said.
        using Kind = dataFile::Problem::Kind;
        if (problem->kind == Kind::NotRegular || problem->kind == Kind::TooLong)
            file.refusal = path + " " + problem->reason;
        return false;
    }
    file.declared = declaredPixels(file.bytes);
    if (file.declared && *file.declared > kMaxSheetPixels) {
        file.refusal = path + " declares " + std::to_string(*file.declared) + " pixels, more than the " +
                       std::to_string(kMaxSheetPixels) + " a sheet may hold";
        return false;
    }
    return true;
}

// The pixel budget left, applied to the declared size of a file that passed readSheetFile, before it
// is decoded.
bool admitDeclared(const std::string& path, const ReadSheet& file, std::string& refusal, std::uint64_t pixelsLeft) {
    if (!file.declared || *file.declared <= pixelsLeft) return true;
    refusal = path + " is not decoded: its " + std::to_string(*file.declared) +
              " pixels would pass the dungeon's budget of decoded sheet pixels";
    return false;
}

// The budgets applied to a decoded size: a header the look above does not know still cannot pass
// them. The pixels are charged where they pass.
bool admitDecodedSize(const std::string& path, int width, int height, std::string& refusal, std::uint64_t& pixelsLeft) {
    const std::uint64_t decoded = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (decoded > kMaxSheetPixels || decoded > pixelsLeft) {
        refusal = path + " decodes to " + std::to_string(decoded) + " pixels, past the budget of " +
                  std::to_string(std::min<std::uint64_t>(kMaxSheetPixels, pixelsLeft)) + " it had left";
        return false;
    }
    pixelsLeft -= decoded;
    return true;
}

}  // namespace

ReadSheet readSheet(const std::string& path) {
    ReadSheet sheet;
    sheet.readable = readSheetFile(path, sheet);
    if (!sheet.readable) sheet.bytes = std::string();
    return sheet;
}

void decodeSheet(const std::string& path, ReadSheet& sheet) {
    if (sheet.pixels != nullptr) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sheet.bytes.data());
    sheet.pixels = std::make_shared<const Pixels>(
        sheet.readable ? decodeSheetPixels(fileExtension(path), bytes, sheet.bytes.size()) : Pixels());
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
    if (!admitDeclared(path, sheet, refusal, pixelsLeft)) return kNone;
    decodeSheet(path, sheet);
    const Pixels& pixels = *sheet.pixels;
    if (pixels.empty() || !admitDecodedSize(path, pixels.width, pixels.height, refusal, pixelsLeft)) return kNone;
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
