/*
 * Loads a file into memory, parses the first JSON value in it, and converts single values to int,
 * unsigned or float, refusing numbers out of range before the cast. Both integer conversions go
 * through toBoundedInteger with their own bounds and wording. nestedPast scans raw text only, so
 * it can run before parseText builds anything.
 */
#include "core/jsonRead.h"

#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>

using nlohmann::json;

namespace jsonRead {
namespace {

[[noreturn]] void refuse(std::string_view what, const json& value, std::string_view range) {
    throw std::out_of_range(std::string(what) + " " + value.dump() + " " + std::string(range));
}

// The value as a whole number in [low, high]: fractions are truncated toward zero.
int64_t toBoundedInteger(const json& value, std::string_view what, int64_t low, int64_t high, std::string_view range) {
    if (value.is_number_float()) {
        // The open bounds leave room for the fraction that truncation drops: for an int,
        // 2147483647.9 gives 2147483647, while 2147483648.0 is refused.
        const double number = value.get<double>();
        // Compare before converting: a double outside int64's range has no integer value.
        if (!std::isfinite(number) || number <= static_cast<double>(low) - 1.0 ||
            number >= static_cast<double>(high) + 1.0) {
            refuse(what, value, range);
        }
        return static_cast<int64_t>(number);
    }
    // Must come before is_number_integer, which is true for unsigned values as well. Casting high
    // is sound because both callers pass a bound that is not negative.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(high)) refuse(what, value, range);
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        if (number < low || number > high) refuse(what, value, range);
        return number;
    }
    // Booleans convert to 1 or 0; every other type raises the library's type error.
    return value.get<int>();
}

// Lets a stream read text already in memory without copying it.
class TextBuffer : public std::streambuf {
public:
    explicit TextBuffer(std::string& text) {
        char* begin = text.data();
        // The whole text is the get area and underflow is not overridden, so its end reads as end
        // of file. The text must outlive the buffer.
        setg(begin, begin, begin + text.size());
    }
};

}  // namespace

json readFile(const std::string& path, std::size_t maxBytes, std::string_view holder) {
    std::string text;
    if (const std::optional<dataFile::Problem> problem = dataFile::readAll(path, text, maxBytes, holder)) {
        throw std::runtime_error(dataFile::cannotOpen(path, *problem));
    }
    return parseText(text);
}

json parseText(std::string& text) {
    // The stream reader stops after the first value, as it would on the file itself.
    TextBuffer buffer(text);
    std::istream stream(&buffer);
    json document;
    stream >> document;
    return document;
}

std::optional<std::size_t> nestedPast(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            // Steps over the escaped character, so that an escaped quote does not end the string.
            if (c == '\\') ++at;
            if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        if (c == '[' || c == '{') {
            // With maxDepth 1, [[1]] returns 1, the offset of the second bracket.
            if (++depth > maxDepth) return at;
        }
        if ((c == ']' || c == '}') && depth > 0 && --depth == 0) return std::nullopt;  // the first value ends
    }
    return std::nullopt;
}

const json& member(const json& object, const char* key) {
    // Static, since the reference returned must stay valid after the call.
    static const json missing = nullptr;
    if (!object.is_object()) return object.at(key);
    const auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

int toInt(const json& value, std::string_view what) {
    return static_cast<int>(toBoundedInteger(value, what, std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max(), "does not fit in an int"));
}

unsigned toUnsigned(const json& value, std::string_view what) {
    // Checked apart, as -0.5 would pass the bounds below and truncate to 0; negative integers fail
    // there.
    if (value.is_number_float() && value.get<double>() < 0.0) refuse(what, value, "must not be negative");
    return static_cast<unsigned>(toBoundedInteger(value, what, 0, std::numeric_limits<unsigned>::max(),
                                                  "must be a whole number from 0 to 4294967295"));
}

float toFiniteFloat(const json& value, std::string_view what) {
    if (!value.is_number_float()) return value.get<float>();
    const double number = value.get<double>();
    // Compared as a double, because casting one beyond float's range is undefined: 1e39 is refused
    // here.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        refuse(what, value, "is not a finite single-precision number");
    }
    return static_cast<float>(number);
}

}  // namespace jsonRead
