// The words of the checker's pictures, fitted to the width they have: labels wrap at spaces, file
// names that are too long lose their middle, never their end, and rooms whose file names repeat
// among the rooms of a picture are named with their folder.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// How many pixels a text takes when drawn.
using TextWidth = std::function<int(std::string_view)>;

// The text, or its beginning and its end around "…", as wide as fits in maxWidth; the end keeps
// more, as a room's file name ends with its doors. Characters are never cut in two.
std::string shortenInMiddle(const std::string& text, int maxWidth, const TextWidth& width);

// A part of a label: words wrap at their spaces; a whole part stays on one line where one line can
// hold it (a verdict); a name is never broken, and loses its middle where no line can hold it.
struct LabelPart {
    enum class Kind { Words, Whole, Name };
    Kind kind = Kind::Words;
    std::string text;
};

// The label's lines, each at most maxWidth wide (but for a single word wider than that).
std::vector<std::string> wrapLabel(const std::vector<LabelPart>& parts, int maxWidth, const TextWidth& width);

// How a picture names each of its rooms: by file name, or, where another room of the picture has
// the same file name, by its path.
std::map<std::string, std::string> pictureNames(const std::vector<std::string>& paths);

// The label of a room on the contact sheet: its share of the weight and its name, the name losing
// its middle where it is too long; a path's folder goes on a second line.
std::vector<std::string> sheetLabel(const std::string& share, const std::string& name, int maxWidth,
                                    const TextWidth& width);
