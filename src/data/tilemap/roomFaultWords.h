// A room file's fault worded for people, from the fault's fields and the document alone: what the
// checker and the Tiled tool say where the game prints the loader's own description.
#pragma once

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/dataFault.h"

namespace mapFile {

// The value the fault is about (the object lacking a key, for a missing one) and the words for it:
// "\"sprites\" must be an array of sheet paths, not the string \"a.png\"".
std::pair<nlohmann::json::json_pointer, std::string> wordFault(const DataFault& fault, const nlohmann::json& document);

}  // namespace mapFile
