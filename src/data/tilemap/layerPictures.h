// The pictures the layers of one dungeon show, each distinct one once: a rectangle of a decoded sheet
// (a cell, the whole sheet for a raw layer, or the missing image), in the order the rooms first
// showed it, sharing the decoded pixels of every sheet they come from. Rooms name a picture by its
// id; the renderer packs the pixels into its atlas pages. No GPU object lives here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/pixels.h"
#include "tilemap/tile.h"

class LayerPictures {
public:
    // Key of the picture shown where a sheet cannot be read.
    static constexpr const char* kMissingKey = "MISSING";

    struct Entry {
        std::string key;  // see cacheKey; kMissingKey for the missing image
        LayerImage image;
    };
    struct Sheet {
        std::string name;  // the sheet path the layers give, or kMissingKey
        // The decoded pixels, shared by every sheet name that shows them (a sheet and the missing
        // image standing in for another); never null, empty where there are none to show.
        std::shared_ptr<const Pixels> source;
    };

    LayerPictures() = default;
    LayerPictures(const LayerPictures&) = delete;
    LayerPictures& operator=(const LayerPictures&) = delete;
    LayerPictures(LayerPictures&&) = default;
    LayerPictures& operator=(LayerPictures&&) = default;

    bool empty() const { return entryList.empty(); }
    std::size_t size() const { return entryList.size(); }
    // In the order they were added; entry n has id n + 1.
    const std::vector<Entry>& entries() const { return entryList; }
    // The picture of a layer's id; the id must be one of an entry.
    const LayerImage& image(std::uint32_t id) const { return entryList[id - 1].image; }
    const std::vector<Sheet>& sheets() const { return sheetList; }

    // The id of the picture with this key, or 0.
    std::uint32_t find(std::string_view key) const;
    // Adds the rectangle (x, y, width, height) of `sheet`, the decoded pixels of the sheet named
    // sheetName, clipped to them, under `key`, which no entry has yet; the first picture of a name
    // keeps its pixels for every later one. Returns the new id.
    std::uint32_t add(std::string key, const std::string& sheetName, const std::shared_ptr<const Pixels>& sheet, int x,
                      int y, int width, int height);
    // Forgets every picture and the sheets they share: ids taken before name nothing.
    void release();

    // Pixels held by the sheets, in bytes, each shared decode once.
    std::size_t heldBytes() const;

private:
    std::uint32_t sheetOf(const std::string& sheetName, const std::shared_ptr<const Pixels>& sheet);

    std::vector<Entry> entryList;
    std::vector<Sheet> sheetList;
    // Looks keys up by view, so that a lookup builds no string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>> idOfKey;
    std::unordered_map<std::string, std::uint32_t> sheetOfName;
};

// The key of one layer picture: the cell origin (x, y) of a sheet, or the whole sheet for a raw
// layer. The parts are kept apart so that no two cells, and no cell and raw layer, share a key.
std::string cacheKey(std::string_view sheetPath, int x, int y, bool raw);
// The same key written into `key`, whose storage is reused.
void writeCacheKey(std::string& key, std::string_view sheetPath, int x, int y, bool raw);
