/*
 * Appends pictures and sheets to two lists and keeps a lookup map beside each, from key to id and
 * from sheet name to index. Ids and indices come from the list sizes, so single elements can't be
 * removed or reordered. Adding doesn't check for a repeated key, so a lookup has to come first.
 */
#include "tilemap/layerPictures.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

std::uint32_t LayerPictures::find(std::string_view key) const {
    const auto found = idOfKey.find(key);
    return found == idOfKey.end() ? 0 : found->second;
}

std::uint32_t LayerPictures::add(std::string key, const std::string& sheetName,
                                 const std::shared_ptr<const Pixels>& sheet, int x, int y, int width, int height) {
    LayerImage image;
    // One past the entry's index, which leaves 0 free for find to mean none.
    image.id = static_cast<std::uint32_t>(entryList.size() + 1);
    image.sheet = sheetOf(sheetName, sheet);
    // Taken from the stored sheet, since the argument may be null or differ from the pixels this
    // name already has.
    const Pixels& pixels = *sheetList[image.sheet].source;
    // Clipped to the sheet; a sheet without pixels shows nothing.
    if (!pixels.empty() && x >= 0 && y >= 0 && x < pixels.width && y < pixels.height) {
        image.x = x;
        image.y = y;
        // A width of 16 at x 24 of a sheet 32 wide becomes 8.
        image.width = std::min(width, pixels.width - x);
        image.height = std::min(height, pixels.height - y);
    }
    // Copies the key, so it must come before the move below.
    idOfKey.try_emplace(key, image.id);
    entryList.push_back(Entry{std::move(key), image});
    return image.id;
}

std::uint32_t LayerPictures::sheetOf(const std::string& sheetName, const std::shared_ptr<const Pixels>& sheet) {
    if (const auto known = sheetOfName.find(sheetName); known != sheetOfName.end()) return known->second;
    Sheet entry{sheetName, sheet != nullptr ? sheet : std::make_shared<const Pixels>()};
    const auto index = static_cast<std::uint32_t>(sheetList.size());
    sheetList.push_back(std::move(entry));
    sheetOfName.emplace(sheetName, index);
    return index;
}

void LayerPictures::release() {
    // All four go together, as a surviving map would return stale ids or indices.
    sheetList.clear();
    sheetOfName.clear();
    entryList.clear();
    idOfKey.clear();
}

std::size_t LayerPictures::heldBytes() const {
    std::unordered_set<const Pixels*> counted;
    std::size_t bytes = 0;
    for (const Sheet& sheet : sheetList) {
        if (counted.insert(sheet.source.get()).second) bytes += sheet.source->rgba.size();
    }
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
    // Cell (16, 32) of a.png gives "16,32:a.png"; raw ignores x and y and gives "raw:a.png".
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
