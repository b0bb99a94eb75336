/*
 * Finds the name a mistyped one was probably meant to be, and uses that to report unknown JSON
 * keys. An edit distance is the base: closestName picks the nearest candidate within a small
 * limit, misspeltKey applies it to known keys and similarPath to the names in a folder. KeyTally
 * first gathers unknown keys over any number of objects, then report turns each distinct key into
 * a single finding, an error where a near known key exists and a warning otherwise.
 */
#include "check/keyCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace {

std::string lowered(const std::string& text) {
    std::string result = text;
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 would be where char is signed.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Edits (insertions, deletions, substitutions, swaps of neighbours) that turn one text into the other.
int editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b. The first
    // row and column are the cost of building a prefix from nothing, and the answer ends up in the
    // last cell.
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours in swapped order cost one edit instead of two substitutions: "szie"
            // is 1 away from "size", not 2, which keeps it within the limit for short names.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> misspeltKey(const std::string& key, KnownKeys known) {
    return closestName(key, std::vector<std::string>(known.begin(), known.end()));
}

std::optional<std::string> closestName(const std::string& key, const std::vector<std::string>& known) {
    std::optional<std::string> best;
    int bestDistance = 0;
    for (const std::string& name : known) {
        // Case is ignored; short keys allow one edit, longer ones two.
        const int distance = editDistance(lowered(key), lowered(name));
        // The limit follows the length of the candidate, not of the key typed. On equal distances
        // the earlier candidate stays, since only a strictly smaller distance replaces it.
        const int allowed = name.size() <= 4 ? 1 : 2;
        if (distance <= allowed && (!best || distance < bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<std::string> similarPath(const std::string& path) {
    // A folder of more names than this is not searched: the suggestion is a courtesy.
    constexpr std::size_t kMaxNames = 4096;
    const std::filesystem::path written(path);
    const std::string name = written.filename().string();
    // A path ending in a separator has no file name to compare.
    if (name.empty()) return std::nullopt;
    std::filesystem::path folder = written.parent_path();
    std::error_code error;
    // A missing folder is corrected first, by the same search one level up. The recursion ends at
    // a folder that exists or at an empty parent, which stands for the current directory; if a
    // level has no near name, the whole search gives nothing.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        const std::optional<std::string> similarFolder = similarPath(folder.string());
        if (!similarFolder) return std::nullopt;
        folder = *similarFolder;
    }
    std::vector<std::string> names;
    // Errors go into the error code instead of being thrown. A folder that cannot be opened gives
    // no names, and a failure midway ends the listing with the names read so far.
    for (std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error), end;
         !error && entry != end && names.size() < kMaxNames; entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    const std::optional<std::string> similar = closestName(name, names);
    if (!similar) return std::nullopt;
    const std::string result = (folder / *similar).string();
    // An existing path finds itself at distance 0, and suggesting it again would say nothing.
    return result == path ? std::nullopt : std::optional<std::string>(result);
}

void KeyTally::add(const nlohmann::json& object, const JsonPath& where) {
    if (!object.is_object()) return;
    for (const auto& item : object.items()) {
        // "$schema" points an editor at the file's JSON Schema; the programs ignore it like any key.
        const bool isKnown = item.key() == "$schema" || std::any_of(known.begin(), known.end(), [&](const char* name) {
                                 return item.key() == name;
                             });
        if (isKnown) continue;
        // The first sight of a key creates its entry with count 0, so the test below stores the
        // place once and later sightings only raise the count.
        Seen& key = seen[item.key()];
        if (key.count++ == 0) key.first = where / item.key();
    }
}

void KeyTally::report(Findings& findings, const SourceDocument& document, const std::string& one,
                      const std::string& many) const {
    // The map is ordered, so findings come out sorted by key, whatever order the objects were
    // tallied in.
    for (const auto& [key, found] : seen) {
        const std::string where =
            found.count == 1 ? "in " + one : "in " + std::to_string(found.count) + " " + many + ", first here";
        if (const std::optional<std::string> meant = misspeltKey(key, known)) {
            document.add(findings, Severity::Error, found.first,
                         "key \"" + key + "\" " + where + " is ignored: did you mean \"" + *meant + "\"?", true);
        } else {
            document.add(findings, Severity::Warning, found.first,
                         "unknown key \"" + key + "\" " + where + " is ignored", true);
        }
    }
}
