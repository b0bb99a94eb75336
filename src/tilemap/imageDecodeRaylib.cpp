// The sheet store's decode into raylib's Image, until the store holds Pixels: the only part of the
// decoder that knows raylib, kept apart so that the decoder itself builds without it.
#include <cstdlib>
#include <cstring>

#include <raylib.h>

#include "tilemap/imageDecode.h"

Image decodeImage(std::string_view extension, const unsigned char* bytes, std::size_t size) {
    if (!decodesImageFormat(extension)) return Image{};
    const Pixels pixels = decodeSheetPixels(extension, bytes, size);
    if (pixels.empty()) return Image{};
    // UnloadImage frees with the C library's free.
    void* data = std::malloc(pixels.rgba.size());
    if (data == nullptr) return Image{};
    std::memcpy(data, pixels.rgba.data(), pixels.rgba.size());
    return Image{data, pixels.width, pixels.height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
}
