#include "check/fileKind.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "core/dataFile.h"
#include "dungeon/layout.h"
#include "tilemap/mapFile.h"
#include "tilemap/plainRoomText.h"

namespace {

// The checker's words for a problem: what the path is, or why it cannot be read.
std::string reasonOf(const dataFile::Problem& problem) {
    if (problem.kind == dataFile::Problem::Kind::System) {
        if (problem.error == ENOENT || problem.error == ENOTDIR) return "does not exist";
        return "cannot be read: " + problem.reason;
    }
    return problem.reason;  // "is a directory", "is a FIFO", or the length past the limit
}

// Where the values of a plain room file start, as its scan found them: the header's values, the
// tile entries and their sprites, which name the places of a sound room's report.
struct PlainPlaces {
    std::size_t size = 0;
    std::size_t sizeTile = 0;
    std::size_t defaultTexture = 0;
    std::vector<std::uint32_t> rowStarts;
    std::vector<PlainRoomText::Entry> entries;
    std::vector<std::size_t> sprites;

    PlainPlaces(const PlainRoomText& room, std::string_view text)
        : size(room.sizeOffset),
          sizeTile(room.sizeTileOffset),
          defaultTexture(room.defaultTextureOffset),
          rowStarts(room.rowStarts),
          entries(room.entries) {
        sprites.reserve(room.sprites.size());
        // A sprite's view starts after its opening quote.
        for (const std::string_view sprite : room.sprites)
            sprites.push_back(static_cast<std::size_t>(sprite.data() - text.data()) - 1);
    }

    // The offset of the value at `at` where it is one of those above.
    std::optional<std::size_t> offsetOf(const JsonPath& at) const {
        const std::string pointer = at.to_string();
        if (pointer == "/size") return size;
        if (pointer == "/sizeTile") return sizeTile;
        if (pointer == "/defaultTexture") return defaultTexture;
        // "/rows/R/E" or "/rows/R/E/sprites/L".
        std::vector<std::string_view> tokens;
        for (std::size_t start = 1; start <= pointer.size();) {
            const std::size_t slash = std::min(pointer.find('/', start), pointer.size());
            tokens.push_back(std::string_view(pointer).substr(start, slash - start));
            start = slash + 1;
        }
        if ((tokens.size() != 3 && tokens.size() != 5) || tokens[0] != "rows") return std::nullopt;
        const std::optional<std::size_t> row = indexOf(tokens[1]);
        const std::optional<std::size_t> position = indexOf(tokens[2]);
        if (!row || !position || *row + 1 >= rowStarts.size()) return std::nullopt;
        const std::size_t entry = rowStarts[*row] + *position;
        if (entry >= rowStarts[*row + 1]) return std::nullopt;
        if (tokens.size() == 3) return entries[entry].offset;
        const std::optional<std::size_t> layer = indexOf(tokens[4]);
        if (tokens[3] != "sprites" || !layer || *layer >= entries[entry].spriteCount) return std::nullopt;
        return sprites[entries[entry].firstSprite + *layer];
    }

    // An array index as a pointer writes it: digits, no leading zero.
    static std::optional<std::size_t> indexOf(std::string_view token) {
        constexpr std::size_t kMostDigits = 9;
        if (token.empty() || token.size() > kMostDigits || (token.size() > 1 && token[0] == '0')) return std::nullopt;
        std::size_t value = 0;
        for (const char c : token) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::size_t>(c - '0');
        }
        return value;
    }
};

}  // namespace

std::optional<std::string> unreadableFileReason(const std::string& path) {
    if (const std::optional<dataFile::Problem> problem = dataFile::problem(path)) return reasonOf(*problem);
    return std::nullopt;
}

std::optional<std::string> readRegularFile(const std::string& path, std::string& text, std::size_t maxBytes,
                                           std::string_view holder, bool* tooLong) {
    if (const std::optional<dataFile::Problem> problem = dataFile::readAll(path, text, maxBytes, holder)) {
        if (tooLong != nullptr) *tooLong = problem->kind == dataFile::Problem::Kind::TooLong;
        return reasonOf(*problem);
    }
    return std::nullopt;
}

namespace {

// Reads the file into `text`, or gives the document that says why it cannot be read.
std::optional<SourceDocument> readText(const std::string& path, std::size_t maxBytes, std::string_view holder,
                                       std::string& text) {
    bool tooLong = false;
    std::optional<std::string> problem = readRegularFile(path, text, maxBytes, holder, &tooLong);
    if (!problem) return std::nullopt;
    SourceDocument document;
    document.path = path;
    document.openProblem = std::move(problem);
    document.tooLong = tooLong;
    return document;
}

}  // namespace

SourceDocument readDataDocument(const std::string& path, std::size_t maxBytes, std::string_view holder) {
    std::string text;
    if (std::optional<SourceDocument> unread = readText(path, maxBytes, holder, text)) return std::move(*unread);
    return SourceDocument::fromText(path, std::move(text));
}

SourceDocument readRoomDocument(const std::string& path, bool* plain) {
    if (plain != nullptr) *plain = false;
    std::string text;
    if (std::optional<SourceDocument> unread = readText(path, mapFile::kMaxRoomFileBytes, "a room file", text))
        return std::move(*unread);
    return roomDocumentOfText(path, std::move(text), plain);
}

SourceDocument roomDocumentOfText(const std::string& path, std::string text, bool* plain) {
    if (plain != nullptr) *plain = false;
    if (text.size() > mapFile::kMaxRoomFileBytes) {
        SourceDocument document;
        document.path = path;
        document.openProblem = "is " + std::to_string(text.size()) + " bytes long, more than the " +
                               std::to_string(mapFile::kMaxRoomFileBytes) + " bytes a room file may hold";
        document.tooLong = true;
        return document;
    }
    // A plain room, as the tools write it, has no place to note; its places are mostly known from
    // its scan, and the rest are read only where a finding needs them.
    PlainRoomText scanned;
    if (scanPlainRoomText(text, scanned)) {
        nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
        if (!value.is_discarded()) {
            if (plain != nullptr) *plain = true;
            auto places = std::make_shared<const PlainPlaces>(scanned, text);
            return SourceDocument::fromParsed(path, std::move(text), std::move(value),
                                              [places](const JsonPath& at) { return places->offsetOf(at); });
        }
    }
    return SourceDocument::fromText(path, std::move(text));
}

SourceDocument readConfigurationDocument(const std::string& path) {
    return readDataDocument(path, kMaxConfigurationBytes, "a configuration");
}
