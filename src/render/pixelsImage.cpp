#include "render/pixelsImage.h"

#include <algorithm>

Pixels pixelsOfImage(const Image& image) {
    Pixels pixels;
    if (image.data == nullptr || image.width < 1 || image.height < 1) return pixels;
    Image copy = ImageCopy(image);
    ImageFormat(&copy, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    // A format that cannot be converted (a GPU-compressed one) gives no pixels to show.
    if (copy.data != nullptr && copy.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8) {
        pixels = Pixels(copy.width, copy.height);
        const auto* data = static_cast<const std::uint8_t*>(copy.data);
        std::copy(data, data + pixels.rgba.size(), pixels.rgba.begin());
    }
    UnloadImage(copy);
    return pixels;
}
