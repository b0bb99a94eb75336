#include "render/textureCache.h"

const Texture* TextureCache::find(std::string_view key) const {
    const auto found = firstIndex.find(key);
    return found == firstIndex.end() ? nullptr : entryList[found->second].second.get();
}

void TextureCache::append(std::string key, Texture texture) {
    firstIndex.try_emplace(key, entryList.size());
    entryList.emplace_back(std::move(key), std::make_unique<Texture>(texture));
}

void TextureCache::releaseAll() {
    for (const Entry& entry : entryList) UnloadTexture(*entry.second);
    entryList.clear();
    firstIndex.clear();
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
