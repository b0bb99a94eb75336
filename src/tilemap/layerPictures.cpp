#include "tilemap/layerPictures.h"

#include <algorithm>
#include <utility>

#include "tilemap/sheetStore.h"

std::uint32_t LayerPictures::find(std::string_view key) const {
    const auto found = idOfKey.find(key);
    return found == idOfKey.end() ? 0 : found->second;
}

std::uint32_t LayerPictures::add(std::string key, const std::string& sheetName, const Image& sheet, int x, int y,
                                 int width, int height) {
    LayerImage image;
    image.id = static_cast<std::uint32_t>(entryList.size() + 1);
    image.sheet = sheetOf(sheetName, sheet);
    const Image& pixels = sheetList[image.sheet].pixels;
    // Clipped to the sheet as copyCell clips a cell; a sheet without pixels shows nothing.
    if (holdsPixels(pixels) && x < pixels.width && y < pixels.height) {
        image.x = x;
        image.y = y;
        image.width = std::min(width, pixels.width - x);
        image.height = std::min(height, pixels.height - y);
    }
    idOfKey.try_emplace(key, image.id);
    entryList.push_back(Entry{std::move(key), image});
    return image.id;
}

std::uint32_t LayerPictures::sheetOf(const std::string& sheetName, const Image& sheet) {
    if (const auto known = sheetOfName.find(sheetName); known != sheetOfName.end()) return known->second;
    Sheet copy{sheetName, Image{}};
    if (holdsPixels(sheet)) {
        copy.pixels = ImageCopy(sheet);
        ImageFormat(&copy.pixels, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        // A format that cannot be converted (a GPU-compressed one) gives no pixels to show.
        if (copy.pixels.format != PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 || !holdsPixels(copy.pixels)) {
            UnloadImage(copy.pixels);
            copy.pixels = Image{};
        }
    }
    const auto index = static_cast<std::uint32_t>(sheetList.size());
    sheetList.push_back(copy);
    sheetOfName.emplace(sheetName, index);
    return index;
}

void LayerPictures::release() {
    for (Sheet& sheet : sheetList) UnloadImage(sheet.pixels);
    sheetList.clear();
    sheetOfName.clear();
    entryList.clear();
    idOfKey.clear();
}

std::size_t LayerPictures::heldBytes() const {
    std::size_t bytes = 0;
    for (const Sheet& sheet : sheetList)
        bytes += static_cast<std::size_t>(sheet.pixels.width) * static_cast<std::size_t>(sheet.pixels.height) * 4;
    return bytes;
}

std::string cacheKey(std::string_view sheetPath, int x, int y, bool raw) {
    // Digits and the comma never appear before the colon in any other form, so the path that
    // follows it can hold any character without making two keys equal.
    std::string key;
    writeCacheKey(key, sheetPath, x, y, raw);
    return key;
}

void writeCacheKey(std::string& key, std::string_view sheetPath, int x, int y, bool raw) {
    key.clear();
    if (raw) {
        key += "raw:";
    } else {
        key += std::to_string(x);
        key += ',';
        key += std::to_string(y);
        key += ':';
    }
    key += sheetPath;
}
