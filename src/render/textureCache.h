// The texture cache that all rooms of a dungeon share: an ordered list of (key, texture) entries,
// appended to while rooms load and released all at once by the map manager.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <raylib.h>

class TextureCache {
public:
    using Entry = std::pair<std::string, std::unique_ptr<Texture>>;

    // Key of the texture shown where a sheet cannot be read.
    static constexpr const char* kMissingKey = "MISSING";

    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    bool empty() const { return entryList.empty(); }
    std::size_t size() const { return entryList.size(); }
    const std::vector<Entry>& entries() const { return entryList; }

    // The texture of the first entry with this key, or null.
    const Texture* find(std::string_view key) const;
    // Appends at the end; the cache takes ownership of the GPU texture.
    void append(std::string key, Texture texture);
    // UnloadTexture on every entry in list order, then empties the list: handles taken before are no
    // longer valid. Needs the graphics context.
    void releaseAll();

private:
    std::vector<Entry> entryList;
    // Looks keys up by view, so that a lookup builds no string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    // Position of the first entry of each key, so lookups need not walk the list.
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> firstIndex;
};

// The key of one layer texture: the cell origin (x, y) of a sheet, or the whole sheet for a raw
// layer. The parts are kept apart so that no two cells, and no cell and raw layer, share a key.
std::string cacheKey(std::string_view sheetPath, int x, int y, bool raw);
// The same key written into `key`, whose storage is reused.
void writeCacheKey(std::string& key, std::string_view sheetPath, int x, int y, bool raw);
