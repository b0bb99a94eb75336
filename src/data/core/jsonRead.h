// Checked reads of JSON values for the loaders. They convert like the JSON library's get<>(), and
// raise its own errors for missing keys and wrong types, but a number that does not fit the target
// type (1e300 as an int, say) raises std::out_of_range instead of being undefined behaviour.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/dataFile.h"

namespace jsonRead {

// Parses one JSON value from the start of the file; whatever follows it is not read. A path that
// is no regular file, cannot be opened or is longer than maxBytes raises std::runtime_error
// "cannot open PATH: reason" (see dataFile), `holder` naming the kind of file in the reason for
// its length ("a room file"); text that is not JSON raises the library's parse error.
nlohmann::json readFile(const std::string& path, std::size_t maxBytes = dataFile::kNoLimit,
                        std::string_view holder = "such a file");
// The text of a file read with dataFile::readAll, parsed as readFile parses the file (the text
// may be changed in place while it is read).
nlohmann::json parseText(std::string& text);

// The offset of the first '[' or '{' of `text` that opens a value nested more than maxDepth deep
// (the outermost value is at depth 1), strings skipped; nothing where none is. Lets a reader refuse
// a hostile nesting before anything is built from it.
std::optional<std::size_t> nestedPast(std::string_view text, std::size_t maxDepth);

// The value under key in object; a missing key reads as null (so converting it raises the
// library's "type must be ..., but is null"). A non-object raises the library's type error.
const nlohmann::json& member(const nlohmann::json& object, const char* key);

// A number truncated toward zero, or a boolean as 1 or 0. `what` names the value in messages.
int toInt(const nlohmann::json& value, std::string_view what);

// Like toInt, for a value that must not be negative.
unsigned toUnsigned(const nlohmann::json& value, std::string_view what);

// A number or boolean as a float; non-finite values and values beyond float's range are refused.
float toFiniteFloat(const nlohmann::json& value, std::string_view what);

}  // namespace jsonRead
