// Where a byte offset of a text lies as a 1-based line and column, for the tools' findings: the line
// starts are found once, so each lookup is a binary search however many nodes a file has. Columns
// count characters (UTF-8 code points), as editors do, not bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

struct TextPlace {
    int line = 0;  // 0 where no place is known
    int column = 0;
};

class LineIndex {
public:
    LineIndex() = default;
    explicit LineIndex(std::string_view text) : textSize(text.size()) {
        lineStarts.push_back(0);
        // A byte order mark is no character an editor shows.
        std::size_t first = 0;
        if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            continuations = {0, 1, 2};
            first = 3;
        }
        for (std::size_t at = first; at < text.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            if (byte == '\n') lineStarts.push_back(at + 1);
            // A continuation byte (10xxxxxx) belongs to the character before it.
            if ((byte & 0xC0) == 0x80) continuations.push_back(at);
        }
    }

    // The line and column (in characters) of `offset`; an offset past the end is the end.
    TextPlace place(std::size_t offset) const {
        if (lineStarts.empty()) return TextPlace{1, 1};
        offset = std::min(offset, textSize);
        const auto next = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
        const std::size_t line = static_cast<std::size_t>(next - lineStarts.begin());
        const std::size_t start = lineStarts[line - 1];
        const auto within = std::lower_bound(continuations.begin(), continuations.end(), offset) -
                            std::lower_bound(continuations.begin(), continuations.end(), start);
        return TextPlace{static_cast<int>(line),
                         static_cast<int>(offset - start - static_cast<std::size_t>(within) + 1)};
    }

private:
    std::size_t textSize = 0;
    std::vector<std::size_t> lineStarts;
    std::vector<std::size_t> continuations;  // offsets of UTF-8 continuation bytes, in order
};
