/*
 * Fits label texts to a pixel width and picks the names that rooms are shown under. Each fit is
 * decided by passing the whole candidate text to the caller's width function, so a result suits
 * only the font that function measures. wrapLabel and sheetLabel both shorten names through
 * shortenInMiddle, which drops whole UTF-8 characters rather than bytes. No state is kept between
 * calls.
 */
#include "check/pictureLabels.h"

#include <filesystem>
#include <set>
#include <utility>

namespace {

constexpr std::string_view kEllipsis = "…";

// The length of the UTF-8 character that starts with this byte (1 for a stray continuation byte).
std::size_t characterLength(unsigned char lead) {
    // The highest threshold comes first because a longer form's lead byte passes the lower tests
    // too: 0xE2, which starts "…", fails 0xF0 and gives 3.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> split;
    for (std::size_t at = 0; at < text.size();) {
        // A character cut off by the end of the text becomes a shorter last piece, so the pieces
        // joined always give the text back.
        const std::size_t length = std::min(characterLength(static_cast<unsigned char>(text[at])), text.size() - at);
        split.push_back(text.substr(at, length));
        at += length;
    }
    return split;
}

std::string joined(const std::vector<std::string>& pieces, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += pieces[i];
    return text;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ') {
            // Runs of spaces give no empty words; wrapLabel puts single spaces back between words.
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

std::string shortenInMiddle(const std::string& text, int maxWidth, const TextWidth& width) {
    if (width(text) <= maxWidth) return text;
    const std::vector<std::string> split = characters(text);
    // The most characters kept, a third of them before the ellipsis.
    for (std::size_t kept = split.size() - 1; kept > 0; --kept) {
        // Rounding down favours the end: 8 kept characters split into 2 and 6, and with 2 or fewer
        // the result starts with the ellipsis.
        const std::size_t head = kept / 3;
        const std::size_t tail = kept - head;
        std::string shortened = joined(split, 0, head);
        shortened.append(kEllipsis).append(joined(split, split.size() - tail, split.size()));
        if (width(shortened) <= maxWidth) return shortened;
    }
    // Returned even where the ellipsis alone is wider than maxWidth.
    return std::string(kEllipsis);
}

std::vector<std::string> wrapLabel(const std::vector<LabelPart>& parts, int maxWidth, const TextWidth& width) {
    // The pieces no line breaks.
    std::vector<std::string> pieces;
    for (const LabelPart& part : parts) {
        const bool oneLine =
            part.kind == LabelPart::Kind::Name || (part.kind == LabelPart::Kind::Whole && width(part.text) <= maxWidth);
        if (part.kind == LabelPart::Kind::Name) {
            pieces.push_back(shortenInMiddle(part.text, maxWidth, width));
        } else if (oneLine) {
            pieces.push_back(part.text);
        } else {
            // A Whole part too wide for one line ends up here and wraps like Words.
            for (const std::string& word : wordsOf(part.text)) pieces.push_back(word);
        }
    }
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : pieces) {
        std::string longer = line;
        if (!longer.empty()) longer += ' ';
        longer += piece;
        // An empty line takes any piece, however wide, so no blank line precedes it. With maxWidth
        // 100 and 5-pixel spaces, pieces of 60 and 30 share a line at 95, and a following 20
        // starts the next.
        if (line.empty() || width(longer) <= maxWidth) {
            line = std::move(longer);
        } else {
            lines.push_back(line);
            line = piece;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::map<std::string, std::string> pictureNames(const std::vector<std::string>& paths) {
    std::map<std::string, std::set<std::string>> pathsByName;
    for (const std::string& path : paths) {
        // Normalized paths are counted, so "a/x.json" and "a/./x.json" are one room and both stay
        // "x.json". All paths must be counted before any is named, as a later one may repeat a
        // name.
        pathsByName[std::filesystem::path(path).filename().string()].insert(
            std::filesystem::path(path).lexically_normal().string());
    }
    std::map<std::string, std::string> names;
    for (const std::string& path : paths) {
        const std::string name = std::filesystem::path(path).filename().string();
        // Keyed by the path exactly as given, which is how callers must look it up.
        names[path] = pathsByName[name].size() > 1 ? path : name;
    }
    return names;
}

std::vector<std::string> sheetLabel(const std::string& share, const std::string& name, int maxWidth,
                                    const TextWidth& width) {
    const std::filesystem::path path(name);
    const std::string lead = share + "  ";
    // The share is never shortened; the file name gets the width left beside it.
    std::vector<std::string> lines{lead + shortenInMiddle(path.filename().string(), maxWidth - width(lead), width)};
    if (path.has_parent_path()) lines.push_back(shortenInMiddle(path.parent_path().string() + "/", maxWidth, width));
    return lines;
}
