// Where the data library's pixels meet raylib's images: a view of pixels for raylib to read.
#pragma once

#include <cstdint>

#include <raylib.h>

#include "core/pixels.h"

// An R8G8B8A8 image over the bytes of `pixels`, for raylib to read from (an upload, a copy): the
// bytes stay owned by `pixels`, so the view is never given to UnloadImage. No data where `pixels`
// is empty.
inline Image imageView(const Pixels& pixels) {
    if (pixels.empty()) return Image{};
    return Image{const_cast<std::uint8_t*>(pixels.rgba.data()), pixels.width, pixels.height, 1,
                 PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
}

