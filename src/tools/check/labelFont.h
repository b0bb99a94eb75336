// The labels of the checker's pictures, drawn on the CPU from the glyph images of a TrueType font
// (the distribution's stb_truetype); without the font, no label is drawn and every text is 0 wide.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check/pictureLabels.h"
#include "core/pixels.h"

class LabelFont {
public:
    // The font at `fontPath` at `pixelHeight` pixels, its lines `lineHeight` apart, with printable
    // ASCII and the few other characters the labels use (… – ×); a character it lacks is drawn as '?'.
    LabelFont(const std::string& fontPath, int pixelHeight, int lineHeight);

    // Draws text with its top-left corner at (x, y), cut off at maxWidth pixels.
    void draw(Pixels& picture, std::string_view text, int x, int y, PixelColour colour, int maxWidth = 100000) const;
    // Draws each line below the one before, the first with its top-left corner at (x, y).
    void drawLines(Pixels& picture, const std::vector<std::string>& lines, int x, int y, PixelColour colour,
                   int maxWidth) const;
    // The pixels `text` takes, as draw lays it out.
    int width(std::string_view text) const;
    TextWidth measure() const {
        return [this](std::string_view text) { return width(text); };
    }

private:
    struct Glyph {
        int offsetX = 0;
        int offsetY = 0;  // from the top of the line
        int advanceX = 0;
        Pixels coverage;  // white, the font's coverage as alpha
    };
    // The glyph of the next character of `text` from `at`, which it moves past the character.
    const Glyph* next(std::string_view text, std::size_t& at) const;

    int lineHeight = 0;
    std::map<int, Glyph> glyphs;  // by codepoint
};

// The Unicode codepoint of the UTF-8 character at `at` in `text`, and its length in bytes; '?' and 1
// for a byte that starts no whole character.
int codepointAt(std::string_view text, std::size_t at, int& length);
