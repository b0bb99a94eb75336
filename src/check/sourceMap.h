// A data file read for the checker: its JSON value as the programs read it, and where in the text
// every value and key stands, so that findings can name file:line:column as compilers do.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/finding.h"
#include "core/lineIndex.h"

using JsonPath = nlohmann::json::json_pointer;

// Where one JSON value (or key) starts in the text of its file, found while the library's SAX
// parser reads it.
struct SourceNode {
    std::size_t offset = 0;     // first byte of the value
    std::size_t keyOffset = 0;  // first byte of its key, for a member of an object
    bool isObject = false;
    std::vector<SourceNode> elements;  // array elements, or object members in the order written
    std::vector<std::string> keys;     // an object's keys, one per element (a repeated key twice)
};

class SourceDocument {
public:
    // Reads a regular file of at most maxBytes (the programs' budget for such a file, `holder` naming
    // it: "a room file"): nothing else is opened. Like the programs, reads one JSON value from the
    // start and nothing after it.
    static SourceDocument read(const std::string& path, std::size_t maxBytes, std::string_view holder);
    // read with the budgets of a room file and of a configuration.
    static SourceDocument readRoom(const std::string& path);
    static SourceDocument readConfiguration(const std::string& path);
    // The same from text in memory; `path` only names it in findings.
    static SourceDocument fromText(const std::string& path, std::string text);

    std::string path;
    std::optional<std::string> openProblem;  // "does not exist", "is a FIFO", ...
    bool tooLong = false;                    // the problem is a file past the byte budget
    std::optional<std::string> syntaxError;  // the parser's reason, at syntaxPlace
    SourcePlace syntaxPlace;
    nlohmann::json value;  // null unless the file opened and parsed
    // What the programs read without a word: text after the value, keys written twice.
    Findings notes;

    bool parsed() const { return !openProblem && !syntaxError; }
    // The place of the value at `at`; where the text holds no such value, the place of its nearest
    // enclosing one.
    SourcePlace valueAt(const JsonPath& at) const;
    // The place of the key of the member at `at`, or of the value for an array element.
    SourcePlace keyAt(const JsonPath& at) const;

    // A finding about the value at `at` (its key when onKey), subject its key path.
    void add(Findings& findings, Severity severity, const JsonPath& at, const std::string& message,
             bool onKey = false) const;

private:
    SourcePlace placeOf(std::size_t offset) const;
    const SourceNode* follow(const JsonPath& at, bool& reached) const;

    SourceNode root;
    LineIndex lines;
};

// How a finding names a place in a document: "middleRooms"[90].rarety, "rows"[3][0].sprites.
std::string keyPath(const JsonPath& at);
