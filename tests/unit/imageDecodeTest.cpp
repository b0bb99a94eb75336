// The sheets' own decoder against raylib's, which it replaces on the reading threads: every sheet
// must give the same image as before, refusals and fallbacks included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <raylib.h>

#include "support/pngBytes.h"
#include "support/testSupport.h"
#include "tilemap/imageDecode.h"
#include "tilemap/sheetStore.h"

namespace {

// A 24-bit BMP of width x height, rows bottom up, padded to four bytes.
std::string bmp(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::string out(54, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<std::uint32_t>(54 + rowBytes * height));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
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

struct Case {
    const char* what;
    const char* name;  // the file's name: its extension chooses the decoder
    std::string bytes;
    bool decodes = true;
};

void expectSameImage(const Image& ours, const Image& theirs, const std::string& what) {
    ASSERT_EQ(ours.data == nullptr, theirs.data == nullptr) << what;
    EXPECT_EQ(ours.width, theirs.width) << what;
    EXPECT_EQ(ours.height, theirs.height) << what;
    if (theirs.data == nullptr) return;
    EXPECT_EQ(ours.format, theirs.format) << what;
    EXPECT_EQ(ours.mipmaps, theirs.mipmaps) << what;
    const int size = GetPixelDataSize(theirs.width, theirs.height, theirs.format);
    EXPECT_EQ(std::memcmp(ours.data, theirs.data, static_cast<std::size_t>(size)), 0) << what;
}

// A sheet read through the store's path, decoded by our decoder, against raylib's LoadImage.
void expectAsRaylib(const TempDir& folder, const Case& sheet) {
    const std::string path = folder.write(sheet.name, sheet.bytes);
    std::string refusal;
    Image ours = loadSheetImage(path, refusal);
    Image theirs = LoadImage(path.c_str());
    EXPECT_EQ(ours.data != nullptr, sheet.decodes) << sheet.what;
    expectSameImage(ours, theirs, sheet.what);
    EXPECT_EQ(refusal, "") << sheet.what;
    UnloadImage(ours);
    UnloadImage(theirs);
}

}  // namespace

TEST(SheetDecoder, DecodesEveryKindOfSheetAsRaylibDid) {
    SetTraceLogLevel(LOG_NONE);
    const std::string good = pngBytes(5, 3, 6, 8);
    std::string truncated = good.substr(0, good.size() - 20);
    std::string zeroWide = good;
    zeroWide[16 + 3] = 0;  // IHDR width 0
    const std::vector<Case> cases = {
        {"grey", "grey.png", pngBytes(5, 3, 0, 8)},
        {"grey of 1 bit", "grey1.png", pngBytes(9, 2, 0, 1)},
        {"grey and alpha", "greyAlpha.png", pngBytes(4, 4, 4, 8)},
        {"RGB", "rgb.png", pngBytes(3, 5, 2, 8)},
        {"RGBA", "rgba.png", good},
        {"RGBA of 16 bits", "rgba16.png", pngBytes(3, 2, 6, 16)},
        {"palette", "palette.png", pngBytes(6, 2, 3, 8)},
        {"palette of 2 bits", "palette2.png", pngBytes(7, 3, 3, 2)},
        {"upper-case extension", "upper.PNG", good},
        {"BMP", "sheet.bmp", bmp(5, 3)},
        {"GIF", "sheet.gif", kGif},
        {"truncated PNG", "truncated.png", truncated, false},
        {"PNG of width 0", "zeroWide.png", zeroWide, false},
        {"text named .png", "text.png", "not a picture", false},
        {"PNG named .Png, which neither decodes", "mixed.Png", good, false},
        {"PNG named .jpg", "named.jpg", good, false},
        {"PNG named .qoi", "named.qoi", good, false},
        {"no extension", "bare", good, false},
    };
    TempDir folder;
    for (const Case& sheet : cases) expectAsRaylib(folder, sheet);
}

TEST(SheetDecoder, DecodesTheShippedSheetsAsRaylibDid) {
    SetTraceLogLevel(LOG_NONE);
    int sheets = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("assets")) {
        if (entry.path().extension() != ".png") continue;
        ++sheets;
        std::string refusal;
        Image ours = loadSheetImage(entry.path().string(), refusal);
        Image theirs = LoadImage(entry.path().c_str());
        expectSameImage(ours, theirs, entry.path().string());
        UnloadImage(ours);
        UnloadImage(theirs);
    }
    EXPECT_GT(sheets, 0);
}

TEST(SheetDecoder, DecodesOnlyItsFormats) {
    const std::string good = pngBytes(2, 2, 6, 8);
    const auto* bytes = reinterpret_cast<const unsigned char*>(good.data());
    for (const char* extension : {".png", ".PNG", ".bmp", ".BMP", ".gif", ".GIF"}) {
        EXPECT_TRUE(decodesImageFormat(extension)) << extension;
    }
    for (const char* extension : {".Png", ".qoi", ".dds", ".jpg", "", "png"}) {
        EXPECT_FALSE(decodesImageFormat(extension)) << extension;
        EXPECT_EQ(decodeImage(extension, bytes, good.size()).data, nullptr) << extension;
    }
    EXPECT_EQ(decodeImage(".png", bytes, 0).data, nullptr);
    EXPECT_EQ(decodeImage(".png", nullptr, good.size()).data, nullptr);
}
