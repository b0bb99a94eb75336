// How the checker words what it found for people: JSON values by type and content, and text that
// came from the data with its control characters escaped.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// "the string \"3\"", "the number 2.5", "an array of 3 values", "an object", "null", "true".
std::string describeValue(const nlohmann::json& value);

// The text with every control character (and DEL) written as \u00XX, so that a path or message
// from a data file cannot move the cursor or change colours on a terminal.
std::string printable(const std::string& text);

// A number with a fractional part where the programs take a whole number (and drop the fraction).
bool isFractional(const nlohmann::json& value);

// Why a value cannot be read as the whole number the programs want, or nothing when it can: not a
// number (a boolean counts as 1 or 0), or outside [low, high] once its fraction is dropped. `name`
// is how the message names it ("\"exit\""), `wanted` what it must be ("a number from 0 to 3").
std::optional<std::string> wholeNumberFault(const nlohmann::json& value, const std::string& name,
                                            const std::string& wanted, double low, double high);
