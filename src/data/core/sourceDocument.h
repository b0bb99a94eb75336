// A JSON file read for the tools: its value as the programs read it, and where in the text every
// value and key stands, so that findings can name file:line:column as compilers do.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // Like the programs, reads one JSON value from the start of `text` and nothing after it (what
    // follows is a note); `path` only names the file in findings.
    static SourceDocument fromText(const std::string& path, std::string text);
    // Where a faster reader of the text knows a value to start: its offset, or nothing.
    using KnownOffsets = std::function<std::optional<std::size_t>(const JsonPath&)>;
    // A document that another reader has parsed into `value` and found free of what fromText notes
    // (a key written twice, text after the value). The places `known` gives are taken from it; the
    // first place asked for that it does not know reads the text once more, as fromText does, for
    // all of them. A document is read on one thread at a time.
    static SourceDocument fromParsed(const std::string& path, std::string text, nlohmann::json value,
                                     KnownOffsets known);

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

    SourcePlace placeOf(std::size_t offset) const;
    const SourceNode& rootNode() const;

private:
    const SourceNode* follow(const JsonPath& at, bool& reached) const;
    // Reads the places of every value, where fromParsed left them to be read when needed.
    void readPlaces() const;
    // Finds the lines of the text, where fromParsed left them to be found when a place is asked for.
    void readLines() const;

    mutable SourceNode root;
    mutable LineIndex lines;
    mutable bool linesRead = true;
    KnownOffsets known;
    mutable std::string unplacedText;  // the text, until its places are read
    mutable bool placesRead = true;
};

// Where the values of a parsed document stand, found from the values themselves: for a reader that
// walks the JSON value by reference rather than by path. Borrows the document, which must outlive
// it and stay where it is.
class JsonPlaces {
public:
    explicit JsonPlaces(const SourceDocument& document);
    // The place of `value`, an object or array of the document's value (the whole file otherwise).
    SourcePlace of(const nlohmann::json& value) const;
    // The place of the value of member `key` of `object`; the object's own where it has no such key.
    SourcePlace member(const nlohmann::json& object, std::string_view key) const;
    // The place of element `index` of `array`; the array's own past its end.
    SourcePlace element(const nlohmann::json& array, std::size_t index) const;

private:
    const SourceNode* nodeOf(const nlohmann::json& value) const;

    const SourceDocument* document;
    std::unordered_map<const nlohmann::json*, const SourceNode*> containers;
};

// How a finding names a place in a document: "middleRooms"[90].rarety, "rows"[3][0].sprites.
std::string keyPath(const JsonPath& at);
