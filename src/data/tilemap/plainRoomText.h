// A room file in the plain form our tools write, read straight from its text: the header's four keys
// and rows of tile entries, each a "tile", its "sprites" and at most an "exit" and a "loadRawImage"
// among its "properties". Reading it so skips building a parsed document, which costs several times
// as much as the scan.
//
// Only text that the JSON library parses to exactly what is scanned here is taken: no escapes, no
// byte outside printable ASCII in a string, whole numbers without sign, fraction or exponent, no
// key twice in one object, no other key, no byte order mark. Anything else gives false, and the
// file is then parsed and read by the loader's rules as any file is. As the loader's parse does,
// the scan stops at the end of the first value: what follows it is not read.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct PlainRoomText {
    // Numbers as written; the loader's bounds are not applied here.
    std::int64_t size[2] = {0, 0};
    std::int64_t sizeTile[2] = {0, 0};
    std::string_view defaultTexture;
    struct Entry {
        std::int64_t tile = 0;
        std::uint32_t firstSprite = 0;  // into sprites
        std::uint32_t spriteCount = 0;
        bool hasExit = false;
        bool hasRawLayer = false;
        std::int64_t exit = 0;
        std::int64_t rawLayer = 0;  // "loadRawImage"
        std::uint32_t offset = 0;   // of its opening brace in the text
    };
    std::vector<Entry> entries;
    // rowStarts[r] is the first entry of row r; one more closes the last row.
    std::vector<std::uint32_t> rowStarts;
    // Views into the scanned text.
    std::vector<std::string_view> sprites;
    // Where the header's values start in the text, for tools that name places.
    std::uint32_t sizeOffset = 0;
    std::uint32_t sizeTileOffset = 0;
    std::uint32_t defaultTextureOffset = 0;
};

// Scans `text` into `room` when it is a plain room file (see above); false otherwise, `room` then
// holding whatever was scanned.
bool scanPlainRoomText(std::string_view text, PlainRoomText& room);
