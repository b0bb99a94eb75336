/*
 * Rasterises a small set of characters from a font once, in the constructor, and afterwards draws
 * and measures text from those stored glyphs. Text is read as UTF-8 one codepoint at a time, and
 * drawing and measuring share the same step, so they agree on which glyph stands for which bytes.
 * A font that cannot be read or parsed leaves the glyph set empty: drawing then leaves the picture
 * unchanged and widths are 0.
 */
#include "check/labelFont.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/dataFile.h"

// One private copy of stb_truetype, the rasteriser raylib's font loading used (the same version,
// so the same glyphs): static functions only.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace {

constexpr std::size_t kMaxFontBytes = 64u << 20;

// UTF-8 continuation bytes have 10 as their top two bits. The bounds test comes first, so a
// sequence cut off by the end of the text is not read past it.
bool continues(std::string_view text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80;
}

bool looksLikeFont(const std::string& bytes) {
    constexpr std::size_t kTableDirectoryBytes = 12;
    if (bytes.size() < kTableDirectoryBytes) return false;
    const std::string_view tag(bytes.data(), 4);
    // The length is given explicitly because the tag begins with a zero byte, at which a plain C
    // string would end.
    return tag == std::string_view("\0\1\0\0", 4) || tag == "true" || tag == "OTTO";
}

}  // namespace

// Decodes one UTF-8 sequence. For malformed input the result is '?' with length 1, so the caller
// skips one byte and tries again at the next. The bytes C3 97 give 3 << 6 | 0x17 = 0xD7, the sign
// ×, with length 2.
int codepointAt(std::string_view text, std::size_t at, int& length) {
    length = 1;
    if (at >= text.size()) return '?';
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto trail = [&](int i) { return static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]) & 0x3f; };
    int bytes = 0;
    int codepoint = 0;
    if ((lead & 0x80) == 0x00) return lead;
    if ((lead & 0xe0) == 0xc0) {
        bytes = 2;
        codepoint = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
        bytes = 3;
        codepoint = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
        bytes = 4;
        codepoint = lead & 0x07;
    } else {
        return '?';
    }
    for (int i = 1; i < bytes; ++i) {
        if (!continues(text, at + static_cast<std::size_t>(i))) return '?';
        codepoint = (codepoint << 6) | trail(i);
    }
    // Set only once all continuation bytes are confirmed; the early returns rely on the length
    // still being 1.
    length = bytes;
    return codepoint;
}

LabelFont::LabelFont(const std::string& fontPath, int pixelHeight, int lineHeight) : lineHeight(lineHeight) {
    std::string bytes;
    if (dataFile::readAll(fontPath, bytes, kMaxFontBytes, "a font")) return;
    // The font info keeps pointing into these bytes, so they must stay unchanged until the last
    // glyph is rasterised. The glyphs hold their own pixels and do not need them afterwards.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    stbtt_fontinfo font{};
    // stb_truetype checks no offset against the data: it is given only a system font, and only
    // what starts as a TrueType or OpenType font does.
    if (!looksLikeFont(bytes) || stbtt_InitFont(&font, data, 0) == 0) return;
    const float scale = stbtt_ScaleForPixelHeight(&font, static_cast<float>(pixelHeight));
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    std::vector<int> codepoints;
    for (int codepoint = 32; codepoint < 127; ++codepoint) codepoints.push_back(codepoint);
    for (const int codepoint : {0x2026, 0x2013, 0x00D7}) codepoints.push_back(codepoint);  // … – ×
    for (const int codepoint : codepoints) {
        // Index 0 means the font lacks the character. It is left out here, and next falls back to
        // '?' for it.
        if (stbtt_FindGlyphIndex(&font, codepoint) <= 0) continue;
        Glyph glyph;
        int advance = 0;
        stbtt_GetCodepointHMetrics(&font, codepoint, &advance, nullptr);
        // Advances are cut to whole pixels, so the pen stays on integer positions.
        glyph.advanceX = static_cast<int>(static_cast<float>(advance) * scale);
        int width = 0;
        int height = 0;
        unsigned char* shape =
            stbtt_GetCodepointBitmap(&font, scale, scale, codepoint, &width, &height, &glyph.offsetX, &glyph.offsetY);
        // A space has no bitmap but still gets a glyph, with empty coverage, because its advance
        // must move the pen.
        if (shape != nullptr && width > 0 && height > 0) {
            // The coverage goes into the alpha channel alone; draw replaces the white with the
            // colour asked for.
            glyph.coverage = filled(width, height, PixelColour{255, 255, 255, 0});
            for (int p = 0; p < width * height; ++p)
                glyph.coverage.rgba[static_cast<std::size_t>(p) * 4 + 3] = shape[p];
        }
        stbtt_FreeBitmap(shape, nullptr);
        // The rasteriser measures the offset from the baseline, negative upwards. With a scaled
        // ascent of 12, a glyph at -9 starts 3 pixels below the top of the line.
        glyph.offsetY += static_cast<int>(static_cast<float>(ascent) * scale);  // from the baseline to the top
        glyphs.emplace(codepoint, std::move(glyph));
    }
}

// Moves at forward by at least one byte, even over malformed text, which is what ends the loops in
// draw and width. Null is returned only when the font has neither the character nor '?'.
const LabelFont::Glyph* LabelFont::next(std::string_view text, std::size_t& at) const {
    int length = 1;
    const int codepoint = codepointAt(text, at, length);
    at += static_cast<std::size_t>(length);
    auto found = glyphs.find(codepoint);
    if (found == glyphs.end()) found = glyphs.find('?');
    return found == glyphs.end() ? nullptr : &found->second;
}

void LabelFont::draw(Pixels& picture, std::string_view text, int x, int y, PixelColour colour, int maxWidth) const {
    int penX = x;
    for (std::size_t at = 0; at < text.size();) {
        const Glyph* glyph = next(text, at);
        if (glyph == nullptr) continue;
        // Text is cut before the first glyph whose advance would pass the limit, not in the middle
        // of it. With advances of 8 and maxWidth 20, two glyphs are drawn, as the third would end
        // at 24.
        if (penX + glyph->advanceX > x + maxWidth) break;
        if (!glyph->coverage.empty()) {
            // A copy is tinted, since the stored glyph is reused for other colours.
            Pixels ink = glyph->coverage;
            for (std::size_t p = 0; p < ink.rgba.size(); p += 4) {
                ink.rgba[p] = colour.r;
                ink.rgba[p + 1] = colour.g;
                ink.rgba[p + 2] = colour.b;
                // Coverage and the colour's own alpha multiply: 128 of 255 under an alpha of 128
                // gives 64.
                ink.rgba[p + 3] = static_cast<std::uint8_t>(ink.rgba[p + 3] * colour.a / 255);
            }
            blendOver(picture, ink, penX + glyph->offsetX, y + glyph->offsetY);
        }
        penX += glyph->advanceX;
    }
}

void LabelFont::drawLines(Pixels& picture, const std::vector<std::string>& lines, int x, int y, PixelColour colour,
                          int maxWidth) const {
    // The width limit applies to each line separately; long lines are cut, not wrapped.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        draw(picture, lines[i], x, y + static_cast<int>(i) * lineHeight, colour, maxWidth);
    }
}

// Sums the same advances that draw moves its pen by, so the result is the smallest maxWidth at
// which draw cuts nothing off.
int LabelFont::width(std::string_view text) const {
    int pixels = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const Glyph* glyph = next(text, at)) pixels += glyph->advanceX;
    }
    return pixels;
}
