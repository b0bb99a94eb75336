// One atlas texture holding a copy of every cached layer texture, so that the layers of many rooms
// draw from a single texture and raylib's render batch is not ended at every layer. Each cell is
// framed by a one-texel border holding what the layer's own texture repeats there (its opposite
// edge), so a sample that lands just outside a cell reads what it would read from the texture itself.
#pragma once

#include <cstddef>
#include <vector>

#include <raylib.h>

class TextureCache;

class TextureAtlas {
public:
    // Where a layer texture's copy lies in the atlas, in atlas texels.
    struct Cell {
        Rectangle source{};
        bool present = false;
    };

    TextureAtlas() = default;
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Copies every texture of the cache that fits in (8-bit formats without mipmaps) into a new atlas.
    // Its owner decides when it is stale. Needs the graphics context; reads the cached textures back
    // from the GPU.
    void rebuild(const TextureCache& cache);
    // Releases the atlas texture. Needs the graphics context.
    void release();

    // The cell of the texture with this id, or null for a texture the atlas does not hold.
    const Cell* find(unsigned int textureId) const {
        return textureId < cellsById.size() && cellsById[textureId].present ? &cellsById[textureId] : nullptr;
    }
    const Texture& texture() const { return atlas; }
    // GPU memory of the atlas texture, in bytes.
    std::size_t gpuBytes() const;

private:
    Texture atlas{};
    std::vector<Cell> cellsById;
};
