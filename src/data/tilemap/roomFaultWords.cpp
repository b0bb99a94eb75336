/*
 * Turns a loader fault into a pair: the place to point at and a sentence about it. wordFault looks
 * up the value at the fault's path, switches on the kind of fault, and then tells cases apart by
 * the path's last key or its parent. The limits quoted come mostly from the fault itself, the
 * sizes and descriptions from the document, so both must belong to the same reading. Where no
 * wording fits, the fault's own text is given.
 */
#include "tilemap/roomFaultWords.h"

#include <algorithm>

#include "core/wording.h"

using nlohmann::json;
using JsonPath = json::json_pointer;

namespace mapFile {
namespace {

const JsonPath kRows = JsonPath("/rows");

// Only a count of 1 takes the singular: "1 value", but "0 values" and "2 values".
std::string plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What a number of the room file must be, by the key that holds it.
std::string wantedNumber(const std::string& key, const DataFault& fault) {
    // Only the upper bound is taken from the fault here; a limit of 19 gives "a column from 0 to
    // 19". The lowest value is used by the last wording alone.
    if (key == "tile") return "a column from 0 to " + std::to_string(fault.limit);
    if (key == "exit") return "a number from 0 to 3";
    if (key == "loadRawImage") return "a layer index of 0 or more";
    return "a whole number from " + std::to_string(fault.lowest) + " to " + std::to_string(fault.limit);
}

// How a value is named in a message: "\"size\"[0]", "\"sprites\"[2]", "\"exit\"".
std::string valueName(const JsonPath& at) {
    // back() throws on an empty path, so the path must hold at least one key.
    const std::string last = at.back();
    const JsonPath parent = at.parent_pointer();
    // all_of is true for an empty range, so without the first test an empty key would pass as an
    // index.
    const bool index =
        !last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
    // An index is named through the array that holds it. With no parent there is nothing to name,
    // and back() on it would throw, so such a key is quoted as it stands.
    if (index && !parent.empty()) return "\"" + parent.back() + "\"[" + last + "]";
    return "\"" + last + "\"";
}

// A fault the loader raised, worded for people, at the value it is about.
}  // namespace

std::pair<JsonPath, std::string> wordFault(const DataFault& fault, const json& document) {
    const JsonPath& at = fault.keyPath;
    // A path that leads nowhere, as for a missing key, is read as null. Being static, this null
    // lets `value` be a plain reference in both cases, with no copy of the document's value.
    static const json absent;
    const json& value = document.contains(at) ? document.at(at) : absent;
    // The root has an empty path, on which back() would throw.
    const std::string key = at.empty() ? "" : at.back();
    switch (fault.kind) {
        case DataFaultKind::NotObject:
            if (at.empty()) return {at, "a room file must be a JSON object, not " + describeValue(value)};
            return {at, "a tile entry must be an object with \"tile\" and \"sprites\", not " + describeValue(value)};
        case DataFaultKind::RowNotArray:
            if (at == kRows) return {at, "\"rows\" must be an array of rows, not " + describeValue(value)};
            return {at, "a row must be an array of tile entries, not " + describeValue(value)};
        case DataFaultKind::Missing: {
            // A missing key has no place of its own, so the object that lacks it is returned:
            // "/rows/2/5/tile" gives "/rows/2/5", and "/size" gives the root.
            const JsonPath holder = at.parent_pointer();
            if (key == "size") return {holder, "\"size\" is missing: it gives the (width, height) in tiles"};
            if (key == "sizeTile") return {holder, "\"sizeTile\" is missing: it gives the (width, height) in pixels"};
            if (key == "defaultTexture") {
                return {holder, "\"defaultTexture\" is missing: it names the sheet of the tiles the rows leave out"};
            }
            if (key == "tile") return {holder, "the tile entry has no \"tile\" (its column)"};
            return {holder, "the tile entry has no \"sprites\" (its layers)"};
        }
        case DataFaultKind::NotArray:
            if (key == "sprites")
                return {at, "\"sprites\" must be an array of sheet paths, not " + describeValue(value)};
            return {at, valueName(at) + " must be an array of two numbers (width, height) in " +
                            (key == "size" ? "tiles" : "pixels") + ", not " + describeValue(value)};
        case DataFaultKind::NotString:
            return {at, valueName(at) + " must be a string (a sheet path), not " + describeValue(value)};
        case DataFaultKind::TooFewValues:
            return {at, valueName(at) + " has " + plural(value.size(), "value", "values") + " where " +
                            std::to_string(fault.limit) + " (width, height) are needed"};
        case DataFaultKind::NotNumber:
        case DataFaultKind::OutOfRange: {
            // For "/size/0" the parent key "size" names the number; for "/rows/0/3/tile" the
            // parent is only the index "3", so the key itself is used.
            const std::string numberKey = at.parent_pointer().empty() ? key : at.parent_pointer().back();
            const std::string wanted =
                wantedNumber(numberKey == "size" || numberKey == "sizeTile" ? numberKey : key, fault);
            if (auto worded = wholeNumberFault(value, valueName(at), wanted, static_cast<double>(fault.lowest),
                                               static_cast<double>(fault.limit))) {
                return {at, *worded};
            }
            // Reached when the check finds nothing to say about the value.
            return {at, fault.what()};
        }
        case DataFaultKind::TooMany:
            // The path's depth tells the cases apart: "/rows/300" is a row too many,
            // "/rows/0/3/sprites" a tile with too many layers, and what is left is taken as an
            // entry within a row.
            if (at.parent_pointer() == kRows) {
                return {at, "\"rows\" holds more than the " + std::to_string(fault.limit) + " rows a room may have"};
            }
            if (key == "sprites") {
                return {at, "\"sprites\" has " + std::to_string(value.size()) + " layers, more than the " +
                                std::to_string(fault.limit) + " a tile may have"};
            }
            // The parent path is the row itself, whose full size is reported. at() throws if the
            // document has no such row.
            return {at, "row " + std::to_string(fault.row) + " holds " +
                            std::to_string(document.at(at.parent_pointer()).size()) + " tile entries, more than the " +
                            std::to_string(fault.limit) +
                            " a row may have (entries that repeat a column each add a tile)"};
    }
    // Each case above returns, so only a kind without a case gets here.
    return {at, fault.what()};
}

}  // namespace mapFile
