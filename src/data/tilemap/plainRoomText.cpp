#include "tilemap/plainRoomText.h"

#include <cstddef>

namespace {

// Numbers longer than this are left to the loader: every bound it applies has fewer digits.
constexpr int kMaxDigits = 10;

class Scanner {
public:
    explicit Scanner(std::string_view text) : begin(text.data()), at(text.data()), end(text.data() + text.size()) {}

    // Where the next value starts.
    std::uint32_t offset() {
        skipSpace();
        return static_cast<std::uint32_t>(at - begin);
    }

    void skipSpace() {
        while (at != end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
    }

    // The next character after white space is `c`, and is passed.
    bool take(char c) {
        skipSpace();
        if (at == end || *at != c) return false;
        ++at;
        return true;
    }

    // A string of printable ASCII without escapes.
    bool string(std::string_view& value) {
        if (!take('"')) return false;
        const char* start = at;
        while (at != end) {
            const auto c = static_cast<unsigned char>(*at);
            if (c == '"') {
                value = std::string_view(start, static_cast<std::size_t>(at - start));
                ++at;
                return true;
            }
            if (c < 0x20 || c >= 0x7f || c == '\\') return false;
            ++at;
        }
        return false;
    }

    // A whole number without sign, fraction or exponent, and without leading zeros (which JSON
    // does not allow).
    bool number(std::int64_t& value) {
        skipSpace();
        const char* start = at;
        value = 0;
        while (at != end && *at >= '0' && *at <= '9') {
            if (at - start >= kMaxDigits) return false;
            value = value * 10 + (*at - '0');
            ++at;
        }
        const std::ptrdiff_t digits = at - start;
        if (digits == 0 || (digits > 1 && *start == '0')) return false;
        // A fraction or an exponent makes it another number.
        return at == end || (*at != '.' && *at != 'e' && *at != 'E');
    }

    // The elements of an array, each read by `element`; the opening bracket is read here.
    template <typename Element>
    bool array(const Element& element) {
        if (!take('[')) return false;
        if (take(']')) return true;
        do {
            if (!element()) return false;
        } while (take(','));
        return take(']');
    }

    // The members of an object, each key read by `member` (which reads its value, or refuses the
    // key); the opening brace is read here.
    template <typename Member>
    bool object(const Member& member) {
        if (!take('{')) return false;
        if (take('}')) return true;
        do {
            std::string_view key;
            if (!string(key) || !take(':') || !member(key)) return false;
        } while (take(','));
        return take('}');
    }

    bool pair(std::int64_t (&values)[2]) {
        return take('[') && number(values[0]) && take(',') && number(values[1]) && take(']');
    }

    bool atByteOrderMark() const { return at != end && static_cast<unsigned char>(*at) == 0xEF; }

private:
    const char* begin;
    const char* at;
    const char* end;
};

// Each key of an object at most once: the library keeps the last of repeated keys.
class SeenKeys {
public:
    bool first(int key) {
        const unsigned bit = 1u << key;
        if ((seen & bit) != 0) return false;
        seen |= bit;
        return true;
    }
    bool all(int keys) const { return seen == (1u << keys) - 1; }
    bool has(int key) const { return (seen & (1u << key)) != 0; }

private:
    unsigned seen = 0;
};

bool scanEntry(Scanner& scan, PlainRoomText& room) {
    PlainRoomText::Entry entry;
    entry.firstSprite = static_cast<std::uint32_t>(room.sprites.size());
    entry.offset = scan.offset();
    SeenKeys keys;
    const bool read = scan.object([&](std::string_view key) {
        if (key == "tile") return keys.first(0) && scan.number(entry.tile);
        if (key == "sprites") {
            return keys.first(1) && scan.array([&] {
                std::string_view sprite;
                if (!scan.string(sprite)) return false;
                room.sprites.push_back(sprite);
                return true;
            });
        }
        if (key == "properties") {
            if (!keys.first(2)) return false;
            SeenKeys properties;
            const bool readProperties = scan.object([&](std::string_view property) {
                if (property == "exit") return properties.first(0) && scan.number(entry.exit);
                if (property == "loadRawImage") return properties.first(1) && scan.number(entry.rawLayer);
                return false;
            });
            entry.hasExit = properties.has(0);
            entry.hasRawLayer = properties.has(1);
            return readProperties;
        }
        return false;
    });
    // "tile" and "sprites" are both there: a missing one is the loader's fault to report.
    if (!read || !keys.has(0) || !keys.has(1)) return false;
    entry.spriteCount = static_cast<std::uint32_t>(room.sprites.size()) - entry.firstSprite;
    room.entries.push_back(entry);
    return true;
}

// Space for the whole text's entries and sprites, at the rate of the first `scanned` characters.
void reserveLike(std::size_t size, std::uint32_t scanned, PlainRoomText& room) {
    if (scanned == 0) return;
    const auto like = [&](std::size_t count) { return count * size / scanned + count / 8 + 1; };
    room.entries.reserve(like(room.entries.size()));
    room.sprites.reserve(like(room.sprites.size()));
}

}  // namespace

bool scanPlainRoomText(std::string_view text, PlainRoomText& room) {
    room = PlainRoomText{};
    Scanner scan(text);
    scan.skipSpace();
    // A byte order mark, which the library skips, is left to it.
    if (scan.atByteOrderMark()) return false;
    SeenKeys keys;
    const bool read = scan.object([&](std::string_view key) {
        if (key == "size") {
            room.sizeOffset = scan.offset();
            return keys.first(0) && scan.pair(room.size);
        }
        if (key == "sizeTile") {
            room.sizeTileOffset = scan.offset();
            return keys.first(1) && scan.pair(room.sizeTile);
        }
        if (key == "defaultTexture") {
            room.defaultTextureOffset = scan.offset();
            return keys.first(2) && scan.string(room.defaultTexture);
        }
        if (key == "rows") {
            return keys.first(3) && scan.array([&] {
                // Rows written alike: the first one tells how much room the rest need.
                if (room.rowStarts.size() == 1) reserveLike(text.size(), scan.offset(), room);
                room.rowStarts.push_back(static_cast<std::uint32_t>(room.entries.size()));
                return scan.array([&] { return scanEntry(scan, room); });
            });
        }
        return false;
    });
    if (!read || !keys.all(4)) return false;
    room.rowStarts.push_back(static_cast<std::uint32_t>(room.entries.size()));
    return true;
}
