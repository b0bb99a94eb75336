// The checker's labels, drawn by stb_truetype on Pixels, against raylib's font drawing, which they
// replace: the same glyphs at the same places, blended within a step of rounding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <raylib.h>

#include "check/labelFont.h"
#include "support/testSupport.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kSize = 14;
constexpr PixelColour kBackground{18, 16, 24, 255};
constexpr PixelColour kInk{235, 80, 70, 255};

// The text as raylib drew it: its font's glyphs as white with the coverage as alpha, tinted.
Pixels raylibLabel(const std::string& text, int width, int height, int& advance) {
    // This is the reference picture: it rebuilds the label with raylib's CPU image functions,
    // glyph by glyph, and reports the total advance so that the measured width can be compared
    // too.
    int bytes = 0;
    unsigned char* data = LoadFileData(kFont, &bytes);
    std::vector<int> codepoints;
    // Only printable ASCII and the three further characters the test text uses are rasterised.
    for (int codepoint = 32; codepoint < 127; ++codepoint) codepoints.push_back(codepoint);
    for (const int codepoint : {0x2026, 0x2013, 0x00D7}) codepoints.push_back(codepoint);
    int count = 0;
    GlyphInfo* glyphs =
        LoadFontData(data, bytes, kSize, codepoints.data(), static_cast<int>(codepoints.size()), FONT_DEFAULT, &count);
    // The glyphs hold bitmaps of their own, so the file's bytes can go as soon as they are loaded.
    UnloadFileData(data);
    Image canvas = GenImageColor(width, height, Color{kBackground.r, kBackground.g, kBackground.b, 255});
    advance = 0;
    // The step is the byte length of each UTF-8 character, not 1, so a three-byte ellipsis is
    // looked up once.
    for (std::size_t at = 0; at < text.size();) {
        int length = 0;
        const int codepoint = GetCodepointNext(text.c_str() + at, &length);
        at += static_cast<std::size_t>(length);
        GlyphInfo* glyph = nullptr;
        for (int i = 0; i < count; ++i)
            if (glyphs[i].value == codepoint) glyph = &glyphs[i];
        // A character outside the loaded set draws nothing and leaves the advance as it was.
        if (glyph == nullptr) continue;
        const Image& shape = glyph->image;
        if (shape.data != nullptr && shape.width > 0 && shape.height > 0) {
            // A glyph's bitmap has one coverage byte per pixel. It becomes the alpha of a white
            // RGBA image, so that the tint below alone sets the colour.
            Image coverage = GenImageColor(shape.width, shape.height, WHITE);
            for (int p = 0; p < shape.width * shape.height; ++p)
                static_cast<unsigned char*>(coverage.data)[p * 4 + 3] = static_cast<unsigned char*>(shape.data)[p];
            // The 4 and 3 are the origin the test passes to font.draw; both pictures must use the
            // same one for the bytes to line up.
            ImageDraw(&canvas, coverage, Rectangle{0, 0, float(shape.width), float(shape.height)},
                      Rectangle{float(4 + advance + glyph->offsetX), float(3 + glyph->offsetY), float(shape.width),
                                float(shape.height)},
                      Color{kInk.r, kInk.g, kInk.b, kInk.a});
            UnloadImage(coverage);
        }
        // This stands outside the bitmap check, so a glyph without a picture still moves the next
        // one along.
        advance += glyph->advanceX;
    }
    UnloadFontData(glyphs, count);
    Pixels out(width, height);
    // The copy relies on the canvas having the same width, height and four bytes per pixel as
    // Pixels.
    std::memcpy(out.rgba.data(), canvas.data, out.rgba.size());
    UnloadImage(canvas);
    return out;
}

}  // namespace

TEST(LabelFont, DrawsTheGlyphsRaylibDrewWhereItDrewThem) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no " << kFont;
    SetTraceLogLevel(LOG_NONE);
    // The literal is split after \xA6 because a hex escape takes every hex digit that follows and
    // would swallow the "a" of "ance".
    const std::string text =
        "75%  Ruined\xE2\x80\xA6"
        "ance_UR.json \xC3\x97 2 \xE2\x80\x93 gjpq";
    const LabelFont font(kFont, kSize, 18);
    Pixels ours = filled(260, 22, kBackground);
    font.draw(ours, text, 4, 3, kInk);
    int advance = 0;
    const Pixels theirs = raylibLabel(text, 260, 22, advance);
    EXPECT_EQ(font.width(text), advance);
    int inked = 0;
    // The bytes are compared as ints, so a difference may be negative before std::abs. A step of 1
    // is allowed for rounding in the blend.
    for (std::size_t i = 0; i < ours.rgba.size(); ++i) {
        ASSERT_LE(std::abs(ours.rgba[i] - theirs.rgba[i]), 1) << "byte " << i << " of " << ours.rgba.size();
        // Every fourth byte is a pixel's red channel, so each changed pixel counts once.
        if (i % 4 == 0 && ours.rgba[i] != kBackground.r) ++inked;
    }
    // Two blank pictures would also match, so a minimum of changed pixels proves that text was
    // drawn.
    EXPECT_GT(inked, 200);
    // A cut-off label stops before the first glyph that would pass its width.
    Pixels cutOff = filled(260, 22, kBackground);
    font.draw(cutOff, text, 4, 3, kInk, font.width("75%"));
    // The columns checked begin one past the end of "75%", which leaves a pixel of room for a
    // glyph's edge; from there on the background must be untouched.
    for (int x = 4 + font.width("75%") + 1; x < 260; ++x)
        for (int y = 0; y < 22; ++y) ASSERT_EQ(cutOff.at(x, y)[0], kBackground.r) << x << ", " << y;
}

TEST(LabelFont, WithoutItsFontDrawsNothingAndMeasuresNothing) {
    TempDir folder;
    // A font that cannot be loaded must not throw: the object still constructs, and its calls do
    // nothing.
    for (const std::string& path : {folder.path("none.ttf"), folder.write("text.ttf", "no font"), folder.path("")}) {
        const LabelFont font(path, kSize, 18);
        Pixels picture = filled(40, 20, kBackground);
        const Pixels before = picture;
        font.draw(picture, "Hall", 2, 2, kInk);
        EXPECT_EQ(picture, before) << path;
        EXPECT_EQ(font.width("Hall"), 0) << path;
    }
}

TEST(LabelFont, ReadsEachUtf8CharacterOrAQuestionMarkForABrokenOne) {
    struct Case {
        const char* what;
        std::string text;
        int codepoint;
        int length;
    };
    // The length tells a caller how far to move on. A broken character takes one byte only, so in
    // the row with the "A" the next read starts at that "A" and does not lose it. For a whole one,
    // C3 97 gives 3 * 64 + 0x17 = 0xD7.
    const std::vector<Case> cases = {
        {"ASCII", "A", 'A', 1},
        {"two bytes", "\xC3\x97", 0xD7, 2},
        {"three bytes", "\xE2\x80\xA6", 0x2026, 3},
        {"four bytes", "\xF0\x9F\x97\x9D", 0x1F5DD, 4},
        {"a lone continuation byte", "\x80", '?', 1},
        {"a character cut short by the end", "\xE2\x80", '?', 1},
        {"a character broken by ASCII",
         "\xE2"
         "A\xA6",
         '?', 1},
        {"a byte that starts nothing", "\xFF", '?', 1},
    };
    for (const Case& c : cases) {
        int length = 0;
        EXPECT_EQ(codepointAt(c.text, 0, length), c.codepoint) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
}
