// How the tools word what they found for people: JSON values by type and content, and what a
// number must be.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// "the string \"3\"", "the number 2.5", "an array of 3 values", "an object", "null", "true".
std::string describeValue(const nlohmann::json& value);

// A number with a fractional part where the programs take a whole number (and drop the fraction).
bool isFractional(const nlohmann::json& value);

// Why a value cannot be read as the whole number the programs want, or nothing when it can: not a
// number (a boolean counts as 1 or 0), or outside [low, high] once its fraction is dropped. `name`
// is how the message names it ("\"exit\""), `wanted` what it must be ("a number from 0 to 3").
std::optional<std::string> wholeNumberFault(const nlohmann::json& value, const std::string& name,
                                            const std::string& wanted, double low, double high);
