// Keys the programs silently ignore: a near miss of a known key (a misspelling, "rarity" for
// "rarety") is an error, any other unknown key a warning.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/finding.h"
#include "core/sourceDocument.h"

using KnownKeys = std::span<const char* const>;

// The known key that `key` most likely misspells, if any.
std::optional<std::string> misspeltKey(const std::string& key, KnownKeys known);
// The same among any names: case is ignored, short names allow one edit and longer ones two.
std::optional<std::string> closestName(const std::string& key, const std::vector<std::string>& known);
// For a path that names nothing, the existing path it most likely misspells (its file name, and its
// folder's where that does not exist either), if any.
std::optional<std::string> similarPath(const std::string& path);

// Unknown keys of JSON objects, counted by key across every object tallied.
class KeyTally {
public:
    explicit KeyTally(KnownKeys known) : known(known) {}
    // Counts the unknown keys of `object`, found at `where` in its document; a value that is not
    // an object has none.
    void add(const nlohmann::json& object, const JsonPath& where);
    // One finding per unknown key, at its first place in `document`, naming where it was found:
    // `one` when it was found once ("the top level", "a tile entry"), otherwise the count and
    // `many` ("tile entries").
    void report(Findings& findings, const SourceDocument& document, const std::string& one,
                const std::string& many) const;

private:
    struct Seen {
        int count = 0;
        JsonPath first;
    };
    KnownKeys known;
    std::map<std::string, Seen> seen;
};
