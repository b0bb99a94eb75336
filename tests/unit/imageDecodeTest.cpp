// The sheets' own decoder against raylib's, which it replaces: every sheet must give the pixels
// raylib's LoadImageFromMemory and ImageFormat gave, refusals included, but where raylib's DDS
// loader was plainly wrong (channel masks ignored, bytes read past the file's end).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <raylib.h>

// Debian's DXT encoder, to make blocks the decoder must give back close to their source.
#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#include <stb/stb_dxt.h>

#include "support/pngBytes.h"
#include "support/testSupport.h"
#include "tilemap/imageDecode.h"
#include "tilemap/sheetStore.h"

namespace {

void put32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A 24-bit BMP of width x height, rows bottom up, padded to four bytes.
std::string bmp(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::string out(54, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<std::uint32_t>(54 + rowBytes * height));
    put32(out, 10, 54);
    put32(out, 14, 40);
    put32(out, 18, static_cast<std::uint32_t>(width));
    put32(out, 22, static_cast<std::uint32_t>(height));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < rowBytes; ++i) out.push_back(static_cast<char>((y * 13 + i * 29) & 0xff));
    return out;
}

// A GIF of one red pixel on a two-colour table.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    35);

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A picture whose QOI encoding uses every chunk: runs, small and luma differences, colours seen
// before, full RGB and RGBA.
std::string qoi(int channels, Pixels* source = nullptr) {
    const int width = 19;
    const int height = 7;
    Image image = GenImageColor(width, height, BLANK);
    auto* pixels = static_cast<unsigned char*>(image.data);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = pixels + (y * width + x) * 4;
            const int band = x / 4;  // a run, small steps, big steps, a repeat, noise
            const int step = band == 0   ? 0
                             : band == 1 ? x
                             : band == 2 ? x * 9
                             : band == 3 ? (x % 2) * 40
                                         : x * 97 + y * 31;
            p[0] = static_cast<unsigned char>(20 + step + y * 3);
            p[1] = static_cast<unsigned char>(200 - step);
            p[2] = static_cast<unsigned char>(90 + step * 2);
            p[3] = static_cast<unsigned char>(band == 4 ? 255 - x * 7 : 255);
        }
    }
    if (source != nullptr) {
        *source = Pixels(width, height);
        std::memcpy(source->rgba.data(), image.data, source->rgba.size());
    }
    if (channels == 3) ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    // raylib encodes QOI to files only.
    const TempDir folder;
    const std::string path = folder.path("sheet.qoi");
    EXPECT_TRUE(ExportImage(image, path.c_str()));
    UnloadImage(image);
    return readFile(path);
}

// A DDS of width x height with an uncompressed surface of the given pixel format (flags, bits, the
// red, green, blue and alpha masks) and `mipmaps` levels, its bytes counted up from 11.
struct DdsFormat {
    std::uint32_t flags, bits, red, green, blue, alpha;
};

std::string dds(int width, int height, const DdsFormat& format, int mipmaps = 0, std::uint32_t fourcc = 0,
                std::uint32_t linearSize = 0) {
    std::string out(128, '\0');
    std::memcpy(out.data(), "DDS ", 4);
    put32(out, 4, 124);
    put32(out, 12, static_cast<std::uint32_t>(height));
    put32(out, 16, static_cast<std::uint32_t>(width));
    put32(out, 20, linearSize);
    put32(out, 28, static_cast<std::uint32_t>(mipmaps));
    put32(out, 76, 32);
    put32(out, 80, format.flags);
    put32(out, 84, fourcc);
    put32(out, 88, format.bits);
    put32(out, 92, format.red);
    put32(out, 96, format.green);
    put32(out, 100, format.blue);
    put32(out, 104, format.alpha);
    std::size_t bytes = fourcc != 0 ? linearSize : static_cast<std::size_t>(width) * height * format.bits / 8;
    if (mipmaps > 1) bytes += bytes / 3;  // what raylib's loader copies for the smaller levels
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((11 + i * 37) & 0xff));
    return out;
}

constexpr DdsFormat kR5G6B5{0x40, 16, 0xf800, 0x07e0, 0x001f, 0};
constexpr DdsFormat kA1R5G5B5{0x41, 16, 0x7c00, 0x03e0, 0x001f, 0x8000};
constexpr DdsFormat kA4R4G4B4{0x41, 16, 0x0f00, 0x00f0, 0x000f, 0xf000};
constexpr DdsFormat kA8R8G8B8{0x41, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
constexpr DdsFormat kR8G8B8{0x40, 24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0};
constexpr DdsFormat kDxt{0x04, 0, 0, 0, 0, 0};

const unsigned char* bytesOf(const std::string& bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// What raylib gives for the bytes, as RGBA pixels: empty where it decodes nothing or only blocks
// for the GPU.
Pixels raylibPixels(const std::string& name, const std::string& bytes) {
    const std::string extension = std::filesystem::path(name).extension().string();
    Image image = LoadImageFromMemory(extension.c_str(), bytesOf(bytes), static_cast<int>(bytes.size()));
    Pixels pixels;
    if (image.data != nullptr && image.width >= 1 && image.height >= 1) {
        ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        if (image.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8) {
            pixels = Pixels(image.width, image.height);
            std::memcpy(pixels.rgba.data(), image.data, pixels.rgba.size());
        }
    }
    UnloadImage(image);
    return pixels;
}

Pixels oursOf(const std::string& name, const std::string& bytes) {
    const std::string extension = std::filesystem::path(name).extension().string();
    return decodeSheetPixels(extension, bytesOf(bytes), bytes.size());
}

struct Case {
    const char* what;
    const char* name;  // the file's name: its extension chooses the decoder
    std::string bytes;
    bool decodes = true;
};

}  // namespace

TEST(SheetDecoder, DecodesEveryKindOfSheetAsRaylibDid) {
    SetTraceLogLevel(LOG_NONE);
    const std::string good = pngBytes(5, 3, 6, 8);
    std::string zeroWide = good;
    zeroWide[16 + 3] = 0;  // IHDR width 0
    const std::string qoiRgba = qoi(4);
    std::string qoiBadChannels = qoiRgba;
    qoiBadChannels[12] = 2;
    std::string ddsZeroHigh = dds(4, 4, kA8R8G8B8);
    put32(ddsZeroHigh, 12, 0);
    const std::vector<Case> cases = {
        {"grey", "grey.png", pngBytes(5, 3, 0, 8)},
        {"grey of 1 bit", "grey1.png", pngBytes(9, 2, 0, 1)},
        {"grey and alpha", "greyAlpha.png", pngBytes(4, 4, 4, 8)},
        {"grey and alpha of 16 bits", "greyAlpha16.png", pngBytes(3, 3, 4, 16)},
        {"RGB", "rgb.png", pngBytes(3, 5, 2, 8)},
        {"RGBA", "rgba.png", good},
        {"RGBA of 16 bits", "rgba16.png", pngBytes(3, 2, 6, 16)},
        {"palette", "palette.png", pngBytes(6, 2, 3, 8)},
        {"palette of 2 bits", "palette2.png", pngBytes(7, 3, 3, 2)},
        {"upper-case extension", "upper.PNG", good},
        {"BMP", "sheet.bmp", bmp(5, 3)},
        {"GIF", "sheet.gif", kGif},
        {"QOI of RGBA", "sheet.qoi", qoiRgba},
        {"QOI of RGB", "rgb.QOI", qoi(3)},
        {"QOI whose chunks end early: the last colour fills the rest", "short.qoi",
         qoiRgba.substr(0, qoiRgba.size() / 2) + std::string("\0\0\0\0\0\0\0\1", 8)},
        {"QOI of two channels", "two.qoi", qoiBadChannels, false},
        {"QOI header alone", "header.qoi", qoiRgba.substr(0, 21), false},
        {"DDS of R5G6B5", "r5g6b5.dds", dds(4, 4, kR5G6B5)},
        {"DDS of A1R5G5B5", "a1r5g5b5.dds", dds(6, 2, kA1R5G5B5)},
        {"DDS of A4R4G4B4", "a4r4g4b4.DDS", dds(3, 5, kA4R4G4B4)},
        {"DDS of A8R8G8B8", "a8r8g8b8.dds", dds(5, 3, kA8R8G8B8)},
        {"DDS with mipmaps: the first level", "mipmaps.dds", dds(8, 8, kA8R8G8B8, 4)},
        {"DDS of height 0", "flat.dds", ddsZeroHigh, false},
        {"PNG of width 0", "zeroWide.png", zeroWide, false},
        {"text named .png", "text.png", "not a picture", false},
        {"PNG named .Png, which neither decodes", "mixed.Png", good, false},
        {"PNG named .jpg", "named.jpg", good, false},
        {"PNG named .qoi", "named.qoi", good, false},
        {"PNG named .dds", "named.dds", good, false},
        {"QOI named .png", "named.png", qoiRgba, false},
    };
    for (const Case& sheet : cases) {
        const Pixels ours = oursOf(sheet.name, sheet.bytes);
        EXPECT_EQ(!ours.empty(), sheet.decodes) << sheet.what;
        const Pixels theirs = raylibPixels(sheet.name, sheet.bytes);
        EXPECT_EQ(ours.width, theirs.width) << sheet.what;
        EXPECT_EQ(ours.height, theirs.height) << sheet.what;
        EXPECT_TRUE(ours.rgba == theirs.rgba) << sheet.what;
    }
}

TEST(SheetDecoder, DecodesQoiToThePixelsEncoded) {
    SetTraceLogLevel(LOG_NONE);
    Pixels source;
    const std::string bytes = qoi(4, &source);
    EXPECT_TRUE(oursOf("sheet.qoi", bytes) == source);
}

// Cases raylib's loader got wrong or read past the end of: each checked against the pixels the
// file says.
TEST(SheetDecoder, DecodesDdsByItsChannelMasksAndWithinItsBytes) {
    // Standard 24-bit files store blue, green, red; raylib showed them red for blue.
    const Pixels standard = oursOf("bgr.dds", dds(1, 1, kR8G8B8).substr(0, 128) + std::string("\x10\x20\x30", 3));
    ASSERT_EQ(standard.width, 1);
    EXPECT_EQ(standard.rgba, (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 255}));
    // A file that keeps red first says so in its masks; so does a 32-bit one without alpha.
    const DdsFormat redFirst{0x41, 32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000};
    EXPECT_EQ(oursOf("rgba.dds", dds(1, 1, redFirst).substr(0, 128) + "\x01\x02\x03\x04").rgba,
              (std::vector<std::uint8_t>{1, 2, 3, 4}));
    const DdsFormat opaque{0x40, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
    EXPECT_EQ(oursOf("x8.dds", dds(1, 1, opaque).substr(0, 128) + "\x01\x02\x03\x04").rgba,
              (std::vector<std::uint8_t>{3, 2, 1, 255}));
    // A compression it does not know: nothing (raylib gave an image of uninitialised pixels).
    EXPECT_TRUE(oursOf("bc7.dds", dds(8, 8, kDxt, 0, 0x30315844, 64)).empty());
    // Too few bytes for the surface, or for the header: nothing, and no byte read past the end.
    const std::string whole = dds(4, 4, kA8R8G8B8);
    for (const std::size_t size : {whole.size() - 1, std::size_t{128}, std::size_t{100}, std::size_t{4}}) {
        const std::string cut = whole.substr(0, size);
        const std::vector<unsigned char> exact(cut.begin(), cut.end());  // sized exactly, for the sanitizer
        EXPECT_TRUE(decodeSheetPixels(".dds", exact.data(), exact.size()).empty()) << size;
    }
}

// DXT blocks, which raylib left to the GPU (the sheets' CPU pixels got none), decoded as Direct3D
// decodes them: each case one block row of hand-made blocks, and the pixels they say.
TEST(SheetDecoder, DecodesDxtBlocks) {
    using Row = std::vector<std::uint8_t>;
    const auto block = [](std::initializer_list<int> bytes) { return std::string(bytes.begin(), bytes.end()); };
    // Red and blue ends (RGB565 0xf800 and 0x001f), the first row choosing ends 0, 1, 2, 3.
    const std::string redToBlue = block({0x00, 0xf8, 0x1f, 0x00, 0xe4, 0, 0, 0});
    // The same ends the other way round: DXT1 then has the middle colour and a transparent black.
    const std::string blueToRed = block({0x1f, 0x00, 0x00, 0xf8, 0xe4, 0, 0, 0});
    const auto ddsOf = [](std::uint32_t fourcc, int width, const std::string& blocks) {
        std::string out = dds(width, 1, kDxt, 0, fourcc, 0).substr(0, 128);
        return out + blocks;
    };
    constexpr std::uint32_t kDxt1 = 0x31545844, kDxt3 = 0x33545844, kDxt5 = 0x35545844;
    struct Case {
        const char* what;
        std::string bytes;
        Row firstRow;  // RGBA of the first row's pixels
    };
    const std::vector<Case> cases = {
        {"DXT1, four colours",
         ddsOf(kDxt1, 4, redToBlue),
         {255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255}},
        {"DXT1, three colours and transparent",
         ddsOf(kDxt1, 4, blueToRed),
         {0, 0, 255, 255, 255, 0, 0, 255, 128, 0, 128, 255, 0, 0, 0, 0}},
        {"DXT1 two pixels wide: the block is cut", ddsOf(kDxt1, 2, redToBlue), {255, 0, 0, 255, 0, 0, 255, 255}},
        {"DXT1, two blocks across",
         ddsOf(kDxt1, 6, redToBlue + blueToRed),
         {255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255, 0, 0, 255, 255, 255, 0, 0, 255}},
        {"DXT3: 4 bits of alpha, four colours either way",
         ddsOf(kDxt3, 4, block({0x0f, 0x8f, 0, 0, 0, 0, 0, 0}) + blueToRed),
         {0, 0, 255, 255, 255, 0, 0, 0, 85, 0, 170, 255, 170, 0, 85, 136}},
        {"DXT5: eight alphas from 255 to 0, the first row choosing 0, 2, 5, 7",
         ddsOf(kDxt5, 4, block({255, 0, 0x50, 0x0f, 0, 0, 0, 0}) + redToBlue),
         {255, 0, 0, 255, 0, 0, 255, 219, 170, 0, 85, 109, 85, 0, 170, 36}},
        {"DXT5: six alphas from 0 to 255, then 0 and 255, the first row choosing 2, 5, 6, 7",
         ddsOf(kDxt5, 4, block({0, 255, 0xaa, 0x0f, 0, 0, 0, 0}) + redToBlue),
         {255, 0, 0, 51, 0, 0, 255, 204, 170, 0, 85, 0, 85, 0, 170, 255}},
    };
    for (const Case& c : cases) {
        const Pixels pixels = oursOf("sheet.dds", c.bytes);
        ASSERT_EQ(pixels.height, 1) << c.what;
        EXPECT_EQ(pixels.rgba, c.firstRow) << c.what;
    }
    // A block short: nothing.
    const std::string cut = ddsOf(kDxt1, 6, redToBlue + blueToRed.substr(0, 7));
    const std::vector<unsigned char> exact(cut.begin(), cut.end());
    EXPECT_TRUE(decodeSheetPixels(".dds", exact.data(), exact.size()).empty());
}

// Blocks of another encoder come back close to the picture it encoded. Each block's colours are
// four points on one line between two ends, in a scrambled order, which DXT keeps but for RGB565's
// rounding; alpha within what DXT5's eight steps keep.
TEST(SheetDecoder, DecodesDxtBlocksOfAnotherEncoderCloseToTheirPicture) {
    constexpr int kSide = 8;
    Pixels source(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int step = (x * 5 + y * 3 + (x / 4) * 7) % 4;  // which of the four points
            const int block = (y / 4) * 2 + x / 4;
            std::uint8_t* p = source.at(x, y);
            p[0] = static_cast<std::uint8_t>(24 + block * 30 + step * 40);
            p[1] = static_cast<std::uint8_t>(228 - step * 60);
            p[2] = static_cast<std::uint8_t>(60 + block * 20 + step * 24);
            p[3] = static_cast<std::uint8_t>(255 - (x * 8 + y) * 4);
        }
    }
    for (const bool withAlpha : {false, true}) {
        std::string bytes = dds(kSide, kSide, kDxt, 0, withAlpha ? 0x35545844 : 0x31545844, 0).substr(0, 128);
        for (int blockY = 0; blockY < kSide; blockY += 4) {
            for (int blockX = 0; blockX < kSide; blockX += 4) {
                std::uint8_t block[16 * 4];
                for (int pixel = 0; pixel < 16; ++pixel) {
                    std::memcpy(block + pixel * 4, source.at(blockX + pixel % 4, blockY + pixel / 4), 4);
                    if (!withAlpha) block[pixel * 4 + 3] = 255;
                }
                unsigned char encoded[16];
                stb_compress_dxt_block(encoded, block, withAlpha ? 1 : 0, STB_DXT_HIGHQUAL);
                bytes.append(reinterpret_cast<const char*>(encoded), withAlpha ? 16 : 8);
            }
        }
        const Pixels decoded = oursOf("sheet.dds", bytes);
        ASSERT_EQ(decoded.width, kSide);
        ASSERT_EQ(decoded.height, kSide);
        for (std::size_t i = 0; i < decoded.rgba.size(); ++i) {
            const bool alpha = i % 4 == 3;
            const int expected = alpha && !withAlpha ? 255 : source.rgba[i];
            EXPECT_LE(std::abs(decoded.rgba[i] - expected), alpha ? 10 : 8)
                << (withAlpha ? "DXT5" : "DXT1") << " byte " << i;
        }
    }
}

TEST(SheetDecoder, DecodesTheShippedSheetsAsRaylibDid) {
    SetTraceLogLevel(LOG_NONE);
    int sheets = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("assets")) {
        if (entry.path().extension() != ".png") continue;
        ++sheets;
        const std::string bytes = readFile(entry.path().string());
        const Pixels ours = oursOf(entry.path().string(), bytes);
        EXPECT_FALSE(ours.empty()) << entry.path();
        EXPECT_TRUE(ours == raylibPixels(entry.path().string(), bytes)) << entry.path();
    }
    EXPECT_GT(sheets, 0);
}

// The sheet store's path (read on any thread, admitted at the generation's request): the pixels
// raylib decodes, refusals alike, and the budget charged only for what decodes.
TEST(SheetDecoder, GivesTheSheetStoreTheSamePixels) {
    SetTraceLogLevel(LOG_NONE);
    TempDir folder;
    const std::vector<Case> cases = {
        {"grey", "grey.png", pngBytes(5, 3, 0, 8)},
        {"RGB", "rgb.png", pngBytes(3, 5, 2, 8)},
        {"BMP", "sheet.bmp", bmp(5, 3)},
        {"truncated PNG", "truncated.png", pngBytes(5, 3, 6, 8).substr(0, 40), false},
    };
    for (const Case& sheet : cases) {
        const std::string path = folder.write(sheet.name, sheet.bytes);
        ReadSheet read = readSheet(path);
        std::string refusal;
        std::uint64_t pixelsLeft = 100;
        const std::shared_ptr<const Pixels> pixels = admitSheet(path, read, refusal, pixelsLeft);
        ASSERT_NE(pixels, nullptr) << sheet.what;
        ASSERT_EQ(!pixels->empty(), sheet.decodes) << sheet.what;
        EXPECT_EQ(refusal, "") << sheet.what;
        if (pixels->empty()) {
            EXPECT_EQ(pixelsLeft, 100u) << sheet.what;
            continue;
        }
        EXPECT_EQ(pixelsLeft, 85u) << sheet.what;
        EXPECT_TRUE(*pixels == raylibPixels(sheet.name, sheet.bytes)) << sheet.what;
    }
}

// A sheet file read within its limits and the dungeon's budget, each refusal said with its path.
TEST(SheetFile, LoadsWithinItsLimitsAndSaysWhyNot) {
    TempDir folder;
    const std::string png = pngBytes(3, 2, 6, 8);  // 6 pixels
    const std::string sheet = folder.write("sheet.png", png);
    std::string wide = pngBytes(4, 3, 6, 8);
    wide[16 + 3] = 5;  // declares 5 x 3 over an image stream of 4 x 3
    struct Case {
        const char* what;
        std::string path;
        SheetLimits limits;
        std::uint64_t pixelsLeft;
        std::string refusal;  // "" where it loads, or where it is refused without a word
        bool loads;
        std::uint64_t pixelsLeftAfter;
    };
    ASSERT_EQ(mkfifo(folder.path("fifo.png").c_str(), 0600), 0);
    const std::vector<Case> cases = {
        {"within every limit", sheet, {1000, 6}, 10, "", true, 4},
        {"a file too long",
         sheet,
         {20, 6},
         10,
         sheet + " is " + std::to_string(png.size()) + " bytes long, more than the 20 bytes a sheet may hold",
         false,
         10},
        {"more pixels than a sheet may hold",
         sheet,
         {1000, 5},
         10,
         sheet + " declares 6 pixels, more than the 5 a sheet may hold",
         false,
         10},
        {"past the dungeon's budget",
         sheet,
         {1000, 6},
         5,
         sheet + " is not decoded: its 6 pixels would pass the dungeon's budget of decoded sheet pixels",
         false,
         5},
        {"a FIFO", folder.path("fifo.png"), {1000, 6}, 10, folder.path("fifo.png") + " is a FIFO", false, 10},
        {"missing: no word", folder.path("none.png"), {1000, 6}, 10, "", false, 10},
        {"a folder: no word", folder.path(""), {1000, 6}, 10, "", false, 10},
        {"no image: no word", folder.write("text.png", "words"), {1000, 6}, 10, "", false, 10},
        {"a header that lies", folder.write("wide.png", wide), {1000, 15}, 100, "", false, 100},
    };
    for (const Case& c : cases) {
        std::string refusal = "left over";
        std::uint64_t pixelsLeft = c.pixelsLeft;
        const Pixels pixels = loadSheetPixels(c.path, c.limits, refusal, pixelsLeft);
        EXPECT_EQ(!pixels.empty(), c.loads) << c.what;
        EXPECT_EQ(refusal, c.refusal) << c.what;
        EXPECT_EQ(pixelsLeft, c.pixelsLeftAfter) << c.what;
    }
}

TEST(SheetDecoder, DecodesOnlyItsFormats) {
    const std::string good = pngBytes(2, 2, 6, 8);
    for (const char* extension : {".png", ".PNG", ".bmp", ".BMP", ".gif", ".GIF"}) {
        EXPECT_TRUE(decodesImageFormat(extension)) << extension;
        EXPECT_FALSE(decodeSheetPixels(extension, bytesOf(good), good.size()).empty()) << extension;
    }
    for (const char* extension : {".Png", ".qoi", ".dds", ".jpg", "", "png"}) {
        EXPECT_FALSE(decodesImageFormat(extension)) << extension;
        EXPECT_TRUE(decodeSheetPixels(extension, bytesOf(good), good.size()).empty()) << extension;
    }
    EXPECT_TRUE(decodeSheetPixels(".png", bytesOf(good), 0).empty());
    EXPECT_TRUE(decodeSheetPixels(".png", nullptr, good.size()).empty());
}
