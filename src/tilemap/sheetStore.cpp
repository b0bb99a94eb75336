#include "tilemap/sheetStore.h"

#include <algorithm>
#include <optional>

#include "core/dataFile.h"
#include "core/random.h"
#include "tilemap/imageDecode.h"

namespace {

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

std::uint32_t littleEndian32(const unsigned char* bytes) {
    return (static_cast<std::uint32_t>(bytes[3]) << 24) | (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[1]) << 8) | bytes[0];
}

std::uint32_t littleEndian16(const unsigned char* bytes) {
    return (static_cast<std::uint32_t>(bytes[1]) << 8) | bytes[0];
}

bool startsWith(const std::string& bytes, std::string_view signature) {
    return bytes.size() >= signature.size() && std::string_view(bytes).substr(0, signature.size()) == signature;
}

// The size an image file declares in its header, for the formats raylib decodes (PNG, BMP, GIF,
// QOI, DDS), so that a huge sheet is refused before any pixel is decoded. Nothing for text that no
// such header starts: the decoder then refuses it by itself.
std::optional<std::uint64_t> declaredPixels(const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto area = [](std::uint64_t width, std::uint64_t height) { return width * height; };
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n") && bytes.size() >= 24) {
        return area(bigEndian32(data + 16), bigEndian32(data + 20));
    }
    if ((startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) && bytes.size() >= 10) {
        return area(littleEndian16(data + 6), littleEndian16(data + 8));
    }
    if (startsWith(bytes, "BM") && bytes.size() >= 26) {
        if (littleEndian32(data + 14) == 12) return area(littleEndian16(data + 18), littleEndian16(data + 20));
        // A negative height means rows stored top to bottom.
        const std::int64_t height = static_cast<std::int32_t>(littleEndian32(data + 22));
        return area(littleEndian32(data + 18), static_cast<std::uint64_t>(height < 0 ? -height : height));
    }
    if (startsWith(bytes, "qoif") && bytes.size() >= 12) return area(bigEndian32(data + 4), bigEndian32(data + 8));
    if (startsWith(bytes, "DDS ") && bytes.size() >= 20)
        return area(littleEndian32(data + 16), littleEndian32(data + 12));
    return std::nullopt;
}

std::string fileExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

}  // namespace

namespace {

// A sheet file as read, before it is decoded.
struct PreparedSheet {
    std::string refusal;
    std::optional<std::uint64_t> declared;
    std::string bytes;
};

// The checks that need no budget of the generation: a file that can be read, and a declared size
// within what one sheet may hold. False, with the reason in `refusal` where a loader reports one.
bool readSheetFile(const std::string& path, PreparedSheet& file) {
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

// PNG, BMP and GIF through the decoder of our own, which is safe on the reading threads; QOI and DDS
// through raylib's, whose decoders of those formats keep no state between calls.
Image decodeSheetFile(const std::string& path, const PreparedSheet& file) {
    const std::string extension = fileExtension(path);
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.bytes.data());
    if (decodesImageFormat(extension)) return decodeImage(extension, bytes, file.bytes.size());
    return LoadImageFromMemory(extension.c_str(), bytes, static_cast<int>(file.bytes.size()));
}

// The pixel budget left, applied to a file that passed readSheetFile: its declared size before it is
// decoded (`image` then holds nothing yet), its decoded size after.
bool admitDeclared(const std::string& path, const PreparedSheet& file, std::string& refusal, std::uint64_t pixelsLeft) {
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

Image admitDecoded(const std::string& path, Image image, std::string& refusal, std::uint64_t& pixelsLeft) {
    if (!holdsPixels(image)) return image;
    if (!admitDecodedSize(path, image.width, image.height, refusal, pixelsLeft)) {
        UnloadImage(image);
        return Image{};
    }
    return image;
}

}  // namespace

Image loadSheetImage(const std::string& path, std::string& refusal, std::uint64_t& pixelsLeft) {
    refusal.clear();
    PreparedSheet file;
    if (!readSheetFile(path, file)) {
        refusal = file.refusal;
        return Image{};
    }
    if (!admitDeclared(path, file, refusal, pixelsLeft)) return Image{};
    return admitDecoded(path, decodeSheetFile(path, file), refusal, pixelsLeft);
}

Image loadSheetImage(const std::string& path, std::string& refusal) {
    std::uint64_t unlimited = UINT64_MAX;
    return loadSheetImage(path, refusal, unlimited);
}

ReadSheet readSheet(const std::string& path) {
    PreparedSheet file;
    ReadSheet sheet;
    sheet.readable = readSheetFile(path, file);
    sheet.refusal = std::move(file.refusal);
    sheet.declared = file.declared;
    if (sheet.readable) sheet.bytes = std::move(file.bytes);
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
    PreparedSheet declared;
    declared.declared = sheet.declared;
    if (!admitDeclared(path, declared, refusal, pixelsLeft)) return kNone;
    decodeSheet(path, sheet);
    const Pixels& pixels = *sheet.pixels;
    if (pixels.empty() || !admitDecodedSize(path, pixels.width, pixels.height, refusal, pixelsLeft)) return kNone;
    return sheet.pixels;
}

Image copyCell(const Image& sheet, int x, int y, int cellWidth, int cellHeight) {
    const bool plain = holdsPixels(sheet) && sheet.mipmaps <= 1 && sheet.format < PIXELFORMAT_COMPRESSED_DXT1_RGB;
    if (!plain || x >= sheet.width || y >= sheet.height) {
        // Whatever ImageCrop does with such an image, it does to a copy here.
        Image copy = ImageCopy(sheet);
        ImageCrop(&copy, Rectangle{static_cast<float>(x), static_cast<float>(y), static_cast<float>(cellWidth),
                                   static_cast<float>(cellHeight)});
        return copy;
    }
    const int width = x + cellWidth > sheet.width ? sheet.width - x : cellWidth;
    const int height = y + cellHeight > sheet.height ? sheet.height - y : cellHeight;
    return ImageFromImage(sheet, Rectangle{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                           static_cast<float>(height)});
}

CellGrid cellGrid(int sheetWidth, int sheetHeight, int tileWidth, int tileHeight) {
    CellGrid grid;
    grid.drawsColumn = sheetWidth > tileWidth;
    grid.drawsRow = sheetHeight > tileHeight;
    if (grid.drawsColumn) grid.columns = sheetWidth / tileWidth;
    if (grid.drawsRow) grid.rows = sheetHeight / tileHeight;
    return grid;
}
