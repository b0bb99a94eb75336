#include "tilemap/imageDecode.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dataFile.h"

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

namespace {

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

std::uint32_t littleEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[1]} << 8) |
           bytes[0];
}

std::uint32_t littleEndian16(const unsigned char* bytes) { return (std::uint32_t{bytes[1]} << 8) | bytes[0]; }

bool startsWith(const std::string& bytes, std::string_view signature) {
    return bytes.size() >= signature.size() && std::string_view(bytes).substr(0, signature.size()) == signature;
}

std::string fileExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

bool isOneOf(std::string_view extension, std::string_view lower, std::string_view upper) {
    return extension == lower || extension == upper;
}

// --- PNG, BMP, GIF ---

// stb_image expands every channel layout to four the way raylib's ImageFormat does: grey to
// (g, g, g, 255), grey and alpha to (g, g, g, a), RGB with alpha 255; 16-bit samples keep their
// high byte.
Pixels decodeWithStb(const unsigned char* bytes, std::size_t size) {
    if (size > INT_MAX) return {};
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (data == nullptr) return {};
    Pixels pixels;
    if (width >= 1 && height >= 1) {
        pixels = Pixels(width, height);
        std::memcpy(pixels.rgba.data(), data, pixels.rgba.size());
    }
    stbi_image_free(data);
    return pixels;
}

// --- QOI ---

// The Quite OK Image format (qoiformat.org): a 14-byte header, chunks, an end of seven zeros and a
// one. As raylib's decoder does, chunks that end early leave the remaining pixels the last colour.
constexpr std::size_t kQoiHeaderBytes = 14;
constexpr std::size_t kQoiEndBytes = 8;
constexpr std::uint64_t kQoiMaxPixels = 400000000;  // the reference decoder's limit

Pixels decodeQoi(const unsigned char* bytes, std::size_t size) {
    if (size < kQoiHeaderBytes + kQoiEndBytes || std::memcmp(bytes, "qoif", 4) != 0) return {};
    const std::uint32_t width = bigEndian32(bytes + 4);
    const std::uint32_t height = bigEndian32(bytes + 8);
    const int channels = bytes[12];
    const int colourSpace = bytes[13];
    if (width == 0 || height == 0 || (channels != 3 && channels != 4) || colourSpace > 1 ||
        height >= kQoiMaxPixels / width)
        return {};
    Pixels pixels(static_cast<int>(width), static_cast<int>(height));
    std::uint8_t seen[64][4] = {};
    std::uint8_t colour[4] = {0, 0, 0, 255};
    const std::size_t chunksEnd = size - kQoiEndBytes;  // every chunk's bytes end before the end marker
    std::size_t at = kQoiHeaderBytes;
    int run = 0;
    for (std::size_t pixel = 0; pixel < pixels.rgba.size(); pixel += 4) {
        if (run > 0) {
            --run;
        } else if (at < chunksEnd) {
            const int op = bytes[at++];
            if (op == 0xfe || op == 0xff) {  // RGB, RGBA
                for (int channel = 0; channel < (op == 0xff ? 4 : 3); ++channel) colour[channel] = bytes[at++];
            } else if ((op & 0xc0) == 0x00) {  // an index into the colours seen
                std::memcpy(colour, seen[op], 4);
            } else if ((op & 0xc0) == 0x40) {  // a small difference
                colour[0] = static_cast<std::uint8_t>(colour[0] + ((op >> 4) & 3) - 2);
                colour[1] = static_cast<std::uint8_t>(colour[1] + ((op >> 2) & 3) - 2);
                colour[2] = static_cast<std::uint8_t>(colour[2] + (op & 3) - 2);
            } else if ((op & 0xc0) == 0x80) {  // luma: green's difference and red's and blue's from it
                const int next = bytes[at++];
                const int green = (op & 0x3f) - 32;
                colour[0] = static_cast<std::uint8_t>(colour[0] + green - 8 + ((next >> 4) & 0x0f));
                colour[1] = static_cast<std::uint8_t>(colour[1] + green);
                colour[2] = static_cast<std::uint8_t>(colour[2] + green - 8 + (next & 0x0f));
            } else {  // a run of the colour, its first pixel this one
                run = op & 0x3f;
            }
            const int hash = (colour[0] * 3 + colour[1] * 5 + colour[2] * 7 + colour[3] * 11) % 64;
            std::memcpy(seen[hash], colour, 4);
        }
        std::memcpy(pixels.rgba.data() + pixel, colour, 4);
        if (channels == 3) pixels.rgba[pixel + 3] = 255;
    }
    return pixels;
}

// --- DDS ---

// DirectDraw Surface: "DDS ", a 124-byte header, the first surface's pixels. Uncompressed surfaces
// of 16, 24 or 32 bits a pixel decode by their channel masks (raylib's loader, which ignored the
// masks, gave standard 24-bit files red for blue); DXT1, DXT3 and DXT5 blocks are decoded too, as
// Direct3D decodes them (raylib left them to the GPU, and the sheets' CPU pixels got none).
constexpr std::size_t kDdsDataAt = 4 + 124;
constexpr std::uint32_t kDdsHasAlpha = 0x1;
constexpr std::uint32_t kDdsFourCc = 0x4;
constexpr std::uint32_t kDdsUncompressed = 0x40;

// A channel of `bits` bits widened to 8 as raylib's ImageFormat widens it, through a float in 0 … 1.
// A mask with gaps gives values past `bits`: they count as the largest.
std::uint8_t widened(std::uint32_t value, int bits) {
    const std::uint64_t largest = (std::uint64_t{1} << bits) - 1;
    if (value >= largest) return 255;
    if (bits == 8) return static_cast<std::uint8_t>(value);
    return static_cast<std::uint8_t>(static_cast<float>(value) * (1.0f / static_cast<float>(largest)) * 255.0f);
}

struct DdsChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

DdsChannel ddsChannel(std::uint32_t mask) {
    DdsChannel channel{mask, 0, 0};
    if (mask != 0) {
        channel.shift = std::countr_zero(mask);
        channel.bits = std::popcount(mask);
    }
    return channel;
}

std::uint8_t ddsSample(std::uint32_t word, const DdsChannel& channel, std::uint8_t absent) {
    if (channel.bits == 0) return absent;
    return widened((word & channel.mask) >> channel.shift, channel.bits);
}

Pixels decodeMaskedDds(const unsigned char* bytes, std::size_t size, std::uint32_t width, std::uint32_t height) {
    const std::uint32_t formatFlags = littleEndian32(bytes + 80);
    const std::uint32_t bitsPerPixel = littleEndian32(bytes + 88);
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return {};
    const std::size_t pixelBytes = bitsPerPixel / 8;
    if (std::uint64_t{width} * height > (size - kDdsDataAt) / pixelBytes) return {};
    const DdsChannel red = ddsChannel(littleEndian32(bytes + 92));
    const DdsChannel green = ddsChannel(littleEndian32(bytes + 96));
    const DdsChannel blue = ddsChannel(littleEndian32(bytes + 100));
    const DdsChannel alpha = ddsChannel((formatFlags & kDdsHasAlpha) != 0 ? littleEndian32(bytes + 104) : 0);
    Pixels pixels(static_cast<int>(width), static_cast<int>(height));
    const unsigned char* from = bytes + kDdsDataAt;
    for (std::size_t pixel = 0; pixel < pixels.rgba.size(); pixel += 4, from += pixelBytes) {
        std::uint32_t word = 0;
        for (std::size_t byte = 0; byte < pixelBytes; ++byte) word |= std::uint32_t{from[byte]} << (8 * byte);
        std::uint8_t* to = pixels.rgba.data() + pixel;
        to[0] = ddsSample(word, red, 0);
        to[1] = ddsSample(word, green, 0);
        to[2] = ddsSample(word, blue, 0);
        to[3] = ddsSample(word, alpha, 255);
    }
    return pixels;
}

// --- DXT blocks ---

// Each block is 4 x 4 pixels: DXT1 a colour part of 8 bytes, DXT3 and DXT5 an alpha part of 8
// bytes before it. The colour part: two RGB565 end colours and 2 bits a pixel choosing one of four.
enum class Dxt { One, Three, Five };

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb fromRgb565(std::uint32_t colour) {
    const int r = static_cast<int>((colour >> 11) & 0x1f);
    const int g = static_cast<int>((colour >> 5) & 0x3f);
    const int b = static_cast<int>(colour & 0x1f);
    return Rgb{(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// `part` of the way from a to b, in `steps`, rounded.
int between(int a, int b, int part, int steps) { return ((steps - part) * a + part * b + steps / 2) / steps; }

// The block's 16 pixels, row by row, into `out` (16 x 4 bytes).
void decodeColourPart(const unsigned char* part, bool threeColoursWhenOrdered, std::uint8_t* out) {
    const std::uint32_t first = littleEndian16(part);
    const std::uint32_t second = littleEndian16(part + 2);
    const Rgb a = fromRgb565(first);
    const Rgb b = fromRgb565(second);
    std::uint8_t palette[4][4] = {
        {static_cast<std::uint8_t>(a.r), static_cast<std::uint8_t>(a.g), static_cast<std::uint8_t>(a.b), 255},
        {static_cast<std::uint8_t>(b.r), static_cast<std::uint8_t>(b.g), static_cast<std::uint8_t>(b.b), 255}};
    // DXT1 whose first end is not the greater: the middle of the two and a transparent black.
    const bool three = threeColoursWhenOrdered && first <= second;
    for (int i = 2; i < 4; ++i) {
        const int part3 = i - 1;  // a third or two thirds of the way
        palette[i][0] = static_cast<std::uint8_t>(three ? between(a.r, b.r, 1, 2) : between(a.r, b.r, part3, 3));
        palette[i][1] = static_cast<std::uint8_t>(three ? between(a.g, b.g, 1, 2) : between(a.g, b.g, part3, 3));
        palette[i][2] = static_cast<std::uint8_t>(three ? between(a.b, b.b, 1, 2) : between(a.b, b.b, part3, 3));
        palette[i][3] = 255;
    }
    if (three) std::memset(palette[3], 0, 4);
    const std::uint32_t choices = littleEndian32(part + 4);
    for (int pixel = 0; pixel < 16; ++pixel) std::memcpy(out + pixel * 4, palette[(choices >> (2 * pixel)) & 3], 4);
}

// DXT3: 4 bits of alpha a pixel.
void decodeExplicitAlpha(const unsigned char* part, std::uint8_t* out) {
    for (int pixel = 0; pixel < 16; ++pixel) {
        const int nibble = (part[pixel / 2] >> (4 * (pixel % 2))) & 0x0f;
        out[pixel * 4 + 3] = static_cast<std::uint8_t>(nibble * 17);
    }
}

// DXT5: two end alphas and 3 bits a pixel choosing one of eight.
void decodeInterpolatedAlpha(const unsigned char* part, std::uint8_t* out) {
    const int a = part[0];
    const int b = part[1];
    int alphas[8] = {a, b};
    if (a > b) {
        for (int i = 1; i < 7; ++i) alphas[i + 1] = between(a, b, i, 7);
    } else {
        for (int i = 1; i < 5; ++i) alphas[i + 1] = between(a, b, i, 5);
        alphas[6] = 0;
        alphas[7] = 255;
    }
    std::uint64_t choices = 0;
    for (int byte = 0; byte < 6; ++byte) choices |= std::uint64_t{part[2 + byte]} << (8 * byte);
    for (int pixel = 0; pixel < 16; ++pixel)
        out[pixel * 4 + 3] = static_cast<std::uint8_t>(alphas[(choices >> (3 * pixel)) & 7]);
}

Pixels decodeDxt(const unsigned char* bytes, std::size_t size, std::uint32_t width, std::uint32_t height, Dxt kind) {
    const std::uint64_t across = (std::uint64_t{width} + 3) / 4;
    const std::uint64_t down = (std::uint64_t{height} + 3) / 4;
    const std::size_t blockBytes = kind == Dxt::One ? 8 : 16;
    if (across * down > (size - kDdsDataAt) / blockBytes) return {};
    Pixels pixels(static_cast<int>(width), static_cast<int>(height));
    const unsigned char* block = bytes + kDdsDataAt;
    std::uint8_t decoded[16 * 4];
    for (std::uint64_t blockY = 0; blockY < down; ++blockY) {
        for (std::uint64_t blockX = 0; blockX < across; ++blockX, block += blockBytes) {
            decodeColourPart(block + (kind == Dxt::One ? 0 : 8), kind == Dxt::One, decoded);
            if (kind == Dxt::Three) decodeExplicitAlpha(block, decoded);
            if (kind == Dxt::Five) decodeInterpolatedAlpha(block, decoded);
            for (int pixel = 0; pixel < 16; ++pixel) {
                const std::uint64_t x = blockX * 4 + static_cast<std::uint64_t>(pixel % 4);
                const std::uint64_t y = blockY * 4 + static_cast<std::uint64_t>(pixel / 4);
                if (x < width && y < height)
                    std::memcpy(pixels.at(static_cast<int>(x), static_cast<int>(y)), decoded + pixel * 4, 4);
            }
        }
    }
    return pixels;
}

Pixels decodeDds(const unsigned char* bytes, std::size_t size) {
    if (size < kDdsDataAt || std::memcmp(bytes, "DDS ", 4) != 0) return {};
    const std::uint32_t height = littleEndian32(bytes + 12);
    const std::uint32_t width = littleEndian32(bytes + 16);
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return {};
    const std::uint32_t formatFlags = littleEndian32(bytes + 80);
    if ((formatFlags & kDdsUncompressed) != 0) return decodeMaskedDds(bytes, size, width, height);
    if ((formatFlags & kDdsFourCc) == 0) return {};
    const std::string_view fourCc(reinterpret_cast<const char*>(bytes + 84), 4);
    if (fourCc == "DXT1") return decodeDxt(bytes, size, width, height, Dxt::One);
    if (fourCc == "DXT3") return decodeDxt(bytes, size, width, height, Dxt::Three);
    if (fourCc == "DXT5") return decodeDxt(bytes, size, width, height, Dxt::Five);
    return {};
}

}  // namespace

bool decodesImageFormat(std::string_view extension) {
    return isOneOf(extension, ".png", ".PNG") || isOneOf(extension, ".bmp", ".BMP") ||
           isOneOf(extension, ".gif", ".GIF");
}

Pixels decodeSheetPixels(std::string_view extension, const unsigned char* bytes, std::size_t size) {
    stbi__g_failure_reason = nullptr;
    if (bytes == nullptr || size == 0) return {};
    if (decodesImageFormat(extension)) return decodeWithStb(bytes, size);
    if (isOneOf(extension, ".qoi", ".QOI")) return decodeQoi(bytes, size);
    if (isOneOf(extension, ".dds", ".DDS")) return decodeDds(bytes, size);
    return {};
}

std::optional<std::uint64_t> declaredPixels(const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto area = [](std::uint64_t width, std::uint64_t height) { return width * height; };
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n") && bytes.size() >= 24) {
        return area(bigEndian32(data + 16), bigEndian32(data + 20));
    }
    if ((startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) && bytes.size() >= 10) {
        return area(littleEndian16(data + 6), littleEndian16(data + 8));
    }
    if (startsWith(bytes, "BM") && bytes.size() >= 26) {
        if (littleEndian32(data + 14) == 12) return area(littleEndian16(data + 18), littleEndian16(data + 20));
        // A negative height means rows stored top to bottom.
        const std::int64_t height = static_cast<std::int32_t>(littleEndian32(data + 22));
        return area(littleEndian32(data + 18), static_cast<std::uint64_t>(height < 0 ? -height : height));
    }
    if (startsWith(bytes, "qoif") && bytes.size() >= 12) return area(bigEndian32(data + 4), bigEndian32(data + 8));
    if (startsWith(bytes, "DDS ") && bytes.size() >= 20)
        return area(littleEndian32(data + 16), littleEndian32(data + 12));
    return std::nullopt;
}

std::string fileExtensionOf(const std::string& path) { return fileExtension(path); }

bool readSheetBytes(const std::string& path, const SheetLimits& limits, SheetBytes& file, std::string& refusal) {
    file = SheetBytes{};
    if (const std::optional<dataFile::Problem> problem =
            dataFile::readAll(path, file.bytes, limits.fileBytes, "a sheet")) {
        // A missing or unreadable sheet, a directory included, shows the missing image without a
        // word; a FIFO, device or socket (which reading could block on) or an overlong file is said.
        using Kind = dataFile::Problem::Kind;
        if (problem->kind == Kind::NotRegular || problem->kind == Kind::TooLong) refusal = path + " " + problem->reason;
        file.bytes = std::string();
        return false;
    }
    file.declared = declaredPixels(file.bytes);
    if (file.declared && *file.declared > limits.pixels) {
        refusal = path + " declares " + std::to_string(*file.declared) + " pixels, more than the " +
                  std::to_string(limits.pixels) + " a sheet may hold";
        file.bytes = std::string();
        return false;
    }
    return true;
}

bool admitDeclaredPixels(const std::string& path, const std::optional<std::uint64_t>& declared,
                         std::uint64_t pixelsLeft, std::string& refusal) {
    if (!declared || *declared <= pixelsLeft) return true;
    refusal = path + " is not decoded: its " + std::to_string(*declared) +
              " pixels would pass the dungeon's budget of decoded sheet pixels";
    return false;
}

bool admitDecodedPixels(const std::string& path, const Pixels& pixels, const SheetLimits& limits,
                        std::uint64_t& pixelsLeft, std::string& refusal) {
    if (pixels.empty()) return false;
    // A header the look at declared sizes does not know still cannot pass the budgets.
    const std::uint64_t decoded = static_cast<std::uint64_t>(pixels.width) * static_cast<std::uint64_t>(pixels.height);
    if (decoded > limits.pixels || decoded > pixelsLeft) {
        refusal = path + " decodes to " + std::to_string(decoded) + " pixels, past the budget of " +
                  std::to_string(std::min(limits.pixels, pixelsLeft)) + " it had left";
        return false;
    }
    pixelsLeft -= decoded;
    return true;
}

Pixels loadSheetPixels(const std::string& path, const SheetLimits& limits, std::string& refusal,
                       std::uint64_t& pixelsLeft) {
    refusal.clear();
    SheetBytes file;
    if (!readSheetBytes(path, limits, file, refusal) || !admitDeclaredPixels(path, file.declared, pixelsLeft, refusal))
        return {};
    Pixels pixels = decodeSheetPixels(fileExtension(path), reinterpret_cast<const unsigned char*>(file.bytes.data()),
                                      file.bytes.size());
    if (!admitDecodedPixels(path, pixels, limits, pixelsLeft, refusal)) return {};
    return pixels;
}

std::string decodeFailure() {
    const char* reason = stbi_failure_reason();
    return reason == nullptr ? "" : reason;
}
