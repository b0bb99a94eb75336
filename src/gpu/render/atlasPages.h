// The GPU side of a dungeon's layer pictures: every picture packed into a few atlas pages, uploaded
// from the decoded sheets' pixels, so that the layers of many rooms draw as rectangles of one
// texture and raylib's render batch is ended only where the page changes. Each picture is framed
// by a one-texel border holding its opposite edge, as a texture of its own repeats there, so a
// sample that lands just outside a picture reads what it would read from such a texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <raylib.h>

class LayerPictures;

class AtlasPages {
public:
    // Where a picture lies: its page, and its rectangle there in the page's texels.
    struct Place {
        std::uint32_t page = 0;
        Rectangle source{};
        bool present = false;
    };

    AtlasPages() = default;
    ~AtlasPages() { release(); }
    AtlasPages(const AtlasPages&) = delete;
    AtlasPages& operator=(const AtlasPages&) = delete;

    // Packs every picture of `pictures` that has pixels into new pages and uploads them. Its owner
    // decides when they are stale. Needs the graphics context.
    void pack(const LayerPictures& pictures);
    // Releases the pages. Needs the graphics context.
    void release();

    // The place of the picture with this id, or null for one the pages do not hold.
    const Place* find(std::uint32_t id) const {
        return id < placeById.size() && placeById[id].present ? &placeById[id] : nullptr;
    }
    const Texture& page(std::uint32_t index) const { return pages[index]; }
    std::size_t pageCount() const { return pages.size(); }
    // GPU memory of the pages, in bytes.
    std::size_t gpuBytes() const;

private:
    std::vector<Texture> pages;
    std::vector<Place> placeById;
};
