/*
 * Turns arbitrary bytes into text without raw control characters, in one pass from left to right.
 * Runs of plain ASCII are copied whole; at each other byte, printable either writes an escape
 * through appendEscape or asks sequenceLength whether a valid UTF-8 character starts there.
 */
#include "core/printable.h"

#include <cstdio>

namespace {

void appendEscape(std::string& out, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

// The length of the valid UTF-8 sequence at `at` (2 to 4 bytes), or 0 when there is none.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xbf;
    // 0xc0 and 0xc1 could only start overlong forms of ASCII, so they are refused as lead bytes.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // A smaller second byte would be overlong: e0 80 af would spell "/" in three bytes.
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        // Keeps the character at or below U+10FFFF, the end of Unicode.
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // Comes before the reads below, so a sequence cut off by the end of the text counts as
    // invalid.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    }
    return length;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // Runs of printable ASCII, which is most text, are copied whole.
        std::size_t plain = at;
        while (plain < text.size() && static_cast<unsigned char>(text[plain]) >= 0x20 &&
               static_cast<unsigned char>(text[plain]) < 0x7f) {
            ++plain;
        }
        out.append(text, at, plain - at);
        at = plain;
        if (at == text.size()) break;
        const unsigned byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7f) {
            appendEscape(out, "\\u%04x", byte);
            ++at;
        } else if (byte < 0x80) {
            out += text[at];
            ++at;
        } else if (const std::size_t length = sequenceLength(text, at); length == 0) {
            appendEscape(out, "\\x%02x", byte);
            // Skips just the one bad byte, so an "A" after a stray e2 is still read and kept.
            ++at;
        } else if (length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0) {
            appendEscape(out, "\\u%04x", static_cast<unsigned char>(text[at + 1]));  // U+0080 to U+009F
            at += 2;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}
