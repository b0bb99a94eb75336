// Where a byte offset of a text lies as a 1-based line and column, for the tools' findings: the line
// starts are found once, so each lookup is a binary search however many nodes a file has.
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
        for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
            lineStarts.push_back(at + 1);
        }
    }

    // The line and column (in bytes) of `offset`; an offset past the end is the end.
    TextPlace place(std::size_t offset) const {
        if (lineStarts.empty()) return TextPlace{1, 1};
        offset = std::min(offset, textSize);
        const auto next = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
        const std::size_t line = static_cast<std::size_t>(next - lineStarts.begin());
        return TextPlace{static_cast<int>(line), static_cast<int>(offset - lineStarts[line - 1] + 1)};
    }

private:
    std::size_t textSize = 0;
    std::vector<std::size_t> lineStarts;
};
