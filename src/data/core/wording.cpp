/*
 * Puts JSON values into words for messages and checks numbers against a range. wholeNumberFault
 * describes the value through describeValue when its type is wrong, but prints the number in full
 * when only its range is.
 */
#include "core/wording.h"

#include <cmath>

using nlohmann::json;

namespace {

// Long texts are cut: the message is about the type, the start of the text is enough to find it.
std::string shortened(const std::string& text) {
    // Counted in bytes of the dumped text, so a string's opening quote is one of the 40 and a cut
    // string loses its closing quote.
    constexpr std::size_t kShown = 40;
    return text.size() <= kShown ? text : text.substr(0, kShown) + "…";
}

}  // namespace

std::string describeValue(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case json::value_t::string:
            return "the string " +
                   shortened(json(value.get<std::string>()).dump(-1, ' ', false, json::error_handler_t::replace));
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return "the number " + shortened(value.dump());
        case json::value_t::array:
            if (value.empty()) return "an empty array";
            return value.size() == 1 ? "an array of 1 value"
                                     : "an array of " + std::to_string(value.size()) + " values";
        case json::value_t::object:
            return value.empty() ? "an empty object" : "an object";
        default:
            return value.type_name();
    }
}

bool isFractional(const json& value) {
    if (!value.is_number_float()) return false;
    const double number = value.get<double>();
    // NaN differs from everything, its own truncation included, so without isfinite it would count
    // as fractional.
    return std::isfinite(number) && number != std::trunc(number);
}

std::optional<std::string> wholeNumberFault(const json& value, const std::string& name, const std::string& wanted,
                                            double low, double high) {
    if (value.is_boolean()) return std::nullopt;
    if (!value.is_number()) return name + " must be " + wanted + ", not " + describeValue(value);
    // The fraction goes before the range is checked: for 0 to 3, both 3.9 and -0.5 pass, while 4.0
    // fails. NaN would slip through both comparisons, hence isfinite.
    const double number = std::trunc(value.get<double>());
    if (!std::isfinite(number) || number < low || number > high) {
        return name + " must be " + wanted + ", not " + value.dump();
    }
    return std::nullopt;
}
