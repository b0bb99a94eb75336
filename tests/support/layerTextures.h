// The plain way of drawing rooms, as the reference that drawing from the atlas pages is compared
// with: every layer picture of a dungeon uploaded as a texture of its own, and each layer drawn from
// its texture with one draw call. Needs the graphics context.
#pragma once

#include <cstdint>
#include <vector>

#include <raylib.h>
#include <rlgl.h>

#include "core/pixels.h"
#include "render/map.h"
#include "render/pixelsImage.h"
#include "tilemap/layerPictures.h"

// The pixels of one picture as an R8G8B8A8 image of its own, for UnloadImage (empty where it shows
// nothing).
inline Image pictureImage(const LayerPictures& pictures, std::uint32_t id) {
    const LayerImage& image = pictures.image(id);
    if (image.width < 1 || image.height < 1) return Image{};
    const Pixels cell = cut(*pictures.sheets()[image.sheet].source, image.x, image.y, image.width, image.height);
    return ImageCopy(imageView(cell));
}

class LayerTextures {
public:
    explicit LayerTextures(const LayerPictures& pictures) : textures(pictures.size() + 1) {
        for (const LayerPictures::Entry& entry : pictures.entries()) {
            Image pixels = pictureImage(pictures, entry.image.id);
            if (pixels.data != nullptr) textures[entry.image.id] = LoadTextureFromImage(pixels);
            UnloadImage(pixels);
        }
    }
    ~LayerTextures() {
        // What was drawn from them is drawn first.
        rlDrawRenderBatchActive();
        for (const Texture& texture : textures) {
            if (texture.id != 0) UnloadTexture(texture);
        }
    }
    LayerTextures(const LayerTextures&) = delete;
    LayerTextures& operator=(const LayerTextures&) = delete;

    // Every layer of the room from its own texture, in drawing order.
    void draw(const Map& room) const {
        room.forEachLayer([this](std::uint32_t id, int x, int y, Color tint) {
            if (id < textures.size() && textures[id].id != 0) DrawTexture(textures[id], x, y, tint);
        });
    }
    const Texture& texture(std::uint32_t id) const { return textures[id]; }

private:
    std::vector<Texture> textures;  // by picture id; id 0 where none
};
