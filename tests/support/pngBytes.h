// PNG files made in memory for the decoder's tests: every colour type and bit depth, samples that
// differ from their neighbours, stored with zlib.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace pngFixture {

inline void appendBig32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

inline void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    appendBig32(out, static_cast<std::uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A PNG of width x height in the given colour type and bit depth, its samples counted up from
// `seed` so that every byte differs from its neighbours; a palette image gets a palette of four.
inline std::string pngBytes(int width, int height, int colourType, int depth, int seed = 7) {
    const int samples = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1 : colourType == 4 ? 2 : 4;
    const int rowBytes = (width * samples * depth + 7) / 8;
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int i = 0; i < rowBytes; ++i) {
            unsigned value = static_cast<unsigned>(seed + y * 31 + i * 17);
            if (colourType == 3) value = depth == 8 ? value % 4 : (value % 4) * 0x55 & 0xff;
            raw.push_back(static_cast<char>(value & 0xff));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(packedSize);

    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    appendBig32(header, static_cast<std::uint32_t>(width));
    appendBig32(header, static_cast<std::uint32_t>(height));
    header += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
    appendChunk(out, "IHDR", header);
    if (colourType == 3) appendChunk(out, "PLTE", std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0", 12));
    appendChunk(out, "IDAT", packed);
    appendChunk(out, "IEND", "");
    return out;
}

}  // namespace pngFixture

using pngFixture::pngBytes;
