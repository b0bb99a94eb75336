#include "tilemap/sheetStore.h"

#include <algorithm>
#include <chrono>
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

Image admitDecoded(const std::string& path, Image image, std::string& refusal, std::uint64_t& pixelsLeft) {
    if (!holdsPixels(image)) return image;
    const std::uint64_t decoded = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    // A header the look above does not know still cannot pass the budgets.
    if (decoded > kMaxSheetPixels || decoded > pixelsLeft) {
        UnloadImage(image);
        refusal = path + " decodes to " + std::to_string(decoded) + " pixels, past the budget of " +
                  std::to_string(std::min<std::uint64_t>(kMaxSheetPixels, pixelsLeft)) + " it had left";
        return Image{};
    }
    pixelsLeft -= decoded;
    return image;
}

// A sheet read (and, where `decoded`, decoded) ahead, given to its request: what loadSheetImage
// would have given, refusals and budget included.
Image admitPrepared(const std::string& path, PreparedSheet& file, std::string& refusal, std::uint64_t& pixelsLeft) {
    refusal.clear();
    if (!file.readable) {
        refusal = file.refusal;
        return Image{};
    }
    if (!admitDeclared(path, file, refusal, pixelsLeft)) {
        UnloadImage(file.image);
        return Image{};
    }
    return admitDecoded(path, file.image, refusal, pixelsLeft);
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

Image SheetStore::decode(const std::string& path, bool budgeted) {
    ++decodes;
    std::string refusal;
    std::uint64_t unlimited = UINT64_MAX;
    std::uint64_t& budget = budgeted ? pixelsLeft : unlimited;
    std::optional<PreparedSheet> prepared = takePrepared(path);
    Image image = prepared && prepared->done ? admitPrepared(path, *prepared, refusal, budget)
                                             : loadSheetImage(path, refusal, budget);
    if (!refusal.empty()) refusals.push_back(std::move(refusal));
    return image;
}

// --- Reading ahead ---

void SheetStore::prepareAhead(const std::string& path) {
    std::promise<PreparedSheet> promise;
    {
        const std::lock_guard<std::mutex> lock(ahead->mutex);
        if (!ahead->claimed.insert(path).second) return;
        ahead->files.emplace(path, promise.get_future());
    }
    try {
        PreparedSheet file;
        file.readable = readSheetFile(path, file);
        bool decode = false;
        if (file.readable && file.declared) {
            // What is decoded ahead stays within one generation's budget; the rest waits for its request.
            const std::lock_guard<std::mutex> lock(ahead->mutex);
            decode = ahead->pixels + *file.declared <= decodeBudget;
            if (decode) ahead->pixels += *file.declared;
        }
        file.done = !file.readable || decode;
        if (decode) file.image = decodeSheetFile(path, file);
        file.bytes = std::string();
        promise.set_value(std::move(file));
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
}

void SheetStore::queueAhead(const std::vector<std::string>& paths) {
    const std::lock_guard<std::mutex> lock(ahead->mutex);
    for (const std::string& path : paths) {
        if (ahead->claimed.count(path) == 0) ahead->queue.push_back(path);
    }
}

void SheetStore::prepareQueued() {
    while (prepareNextQueued()) {
    }
}

bool SheetStore::prepareNextQueued() {
    std::string path;
    {
        const std::lock_guard<std::mutex> lock(ahead->mutex);
        if (ahead->queue.empty()) return false;
        path = std::move(ahead->queue.front());
        ahead->queue.pop_front();
    }
    prepareAhead(path);
    return true;
}

std::optional<PreparedSheet> SheetStore::takePrepared(const std::string& path) {
    std::future<PreparedSheet> pending;
    {
        const std::lock_guard<std::mutex> lock(ahead->mutex);
        // A file asked for is no longer read ahead.
        ahead->claimed.insert(path);
        const auto found = ahead->files.find(path);
        if (found == ahead->files.end()) return std::nullopt;
        pending = std::move(found->second);
        ahead->files.erase(found);
    }
    try {
        // Rather than wait idle for the reader decoding it, the requester decodes the sheets queued
        // next, which the rooms after this one ask for.
        while (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready && prepareNextQueued()) {
        }
        return pending.get();
    } catch (...) {
        return std::nullopt;  // a reader that failed leaves the file to its request
    }
}

void SheetStore::dropPrepared() {
    std::unordered_map<std::string, std::future<PreparedSheet>> left;
    {
        const std::lock_guard<std::mutex> lock(ahead->mutex);
        left.swap(ahead->files);
        ahead->claimed.clear();
        ahead->queue.clear();
        ahead->pixels = 0;
    }
    for (auto& [path, pending] : left) {
        try {
            PreparedSheet file = pending.get();
            UnloadImage(file.image);
        } catch (...) {
        }
    }
}

const Image& SheetStore::sheet(const std::string& sheetPath, const std::string& fallbackPath) {
    if (lastShown != nullptr && sheetPath == lastPath) return *lastShown->image;
    auto known = shown.find(sheetPath);
    if (known == shown.end()) {
        bool readable = false;
        const Image* image = &decodedFile(sheetPath, readable, true);
        if (!readable) image = &decodedFile(fallbackPath, readable, false);
        known = shown.emplace(sheetPath, Shown{image, shown.size()}).first;
    }
    lastPath = sheetPath;
    lastShown = &known->second;
    return *lastShown->image;
}

// A file is decoded at most once, whether it is asked for as a sheet or as the fallback.
const Image& SheetStore::decodedFile(const std::string& path, bool& readable, bool budgeted) {
    auto found = files.find(path);
    if (found == files.end()) {
        Image image = decode(path, budgeted);
        if (!holdsPixels(image)) {
            UnloadImage(image);
            image = Image{};
        }
        found = files.emplace(path, image).first;
    }
    readable = holdsPixels(found->second);
    return found->second;
}

void SheetStore::release() {
    ++releases;
    dropPrepared();
    for (auto& [path, image] : files) UnloadImage(image);
    files.clear();
    shown.clear();
    lastPath.clear();
    lastShown = nullptr;
    pixelsLeft = decodeBudget;
    refusals.clear();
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

CellGrid cellGrid(const Image& sheet, int tileWidth, int tileHeight) {
    CellGrid grid;
    grid.drawsColumn = sheet.width > tileWidth;
    grid.drawsRow = sheet.height > tileHeight;
    if (grid.drawsColumn) grid.columns = sheet.width / tileWidth;
    if (grid.drawsRow) grid.rows = sheet.height / tileHeight;
    return grid;
}

LayerCell chooseLayerCell(const Image& sheet, bool raw, int tileWidth, int tileHeight, const LayerPlace& layer) {
    if (raw) return LayerCell{};
    const CellPlace place = drawCell(cellGrid(sheet, tileWidth, tileHeight), layer);
    return LayerCell{place.column * tileWidth, place.row * tileHeight};
}
