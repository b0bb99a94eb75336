#include "tilemap/imageDecode.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

// One private copy of stb_image: static functions only (nothing meets raylib's copy at link time),
// only the formats the sheets come in, from memory only, with the failure reason kept per thread.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
// GCC 12 warns, in optimised builds, of stb_image's reading context as maybe uninitialised where
// its buffer is refilled: a false alarm in code that is not ours (a memory read never refills).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <stb_image.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#ifndef STBI_THREAD_LOCAL
#error "the sheet decoder needs stb_image's failure reason kept per thread"
#endif

bool decodesImageFormat(std::string_view extension) {
    for (const std::string_view known : {".png", ".PNG", ".bmp", ".BMP", ".gif", ".GIF"})
        if (extension == known) return true;
    return false;
}

Image decodeImage(std::string_view extension, const unsigned char* bytes, std::size_t size) {
    Image image{};
    stbi__g_failure_reason = nullptr;
    if (!decodesImageFormat(extension) || bytes == nullptr || size == 0 || size > INT_MAX) return image;
    int channels = 0;
    image.data = stbi_load_from_memory(bytes, static_cast<int>(size), &image.width, &image.height, &channels, 0);
    if (image.data == nullptr) return Image{};
    image.mipmaps = 1;
    switch (channels) {
        case 1:
            image.format = PIXELFORMAT_UNCOMPRESSED_GRAYSCALE;
            break;
        case 2:
            image.format = PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA;
            break;
        case 3:
            image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8;
            break;
        default:
            image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
            break;
    }
    return image;
}

std::string decodeFailure() {
    const char* reason = stbi_failure_reason();
    return reason == nullptr ? "" : reason;
}

Pixels decodeSheetPixels(std::string_view extension, const unsigned char* bytes, std::size_t size) {
    Image image{};
    if (decodesImageFormat(extension)) {
        image = decodeImage(extension, bytes, size);
    } else if (bytes != nullptr && size > 0 && size <= INT_MAX) {
        // QOI and DDS go to raylib's decoders of them, which keep no state between calls.
        const std::string dotted(extension);
        image = LoadImageFromMemory(dotted.c_str(), bytes, static_cast<int>(size));
    }
    Pixels pixels;
    if (image.data != nullptr && image.width >= 1 && image.height >= 1) {
        ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        // A compressed image cannot be narrowed to pixels: it holds none this program can show.
        if (image.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8) {
            pixels = Pixels(image.width, image.height);
            const auto* data = static_cast<const std::uint8_t*>(image.data);
            std::copy(data, data + pixels.rgba.size(), pixels.rgba.begin());
        }
    }
    UnloadImage(image);
    return pixels;
}
