// Why a room file or a room entry of a configuration cannot be read, as data: what kind of fault,
// at which key path, in which row, against which limit. The programs print the description the
// loaders have always given; the tools word the fault for people from its fields, so that none of
// them reads the description back.
#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

enum class DataFaultKind {
    NotObject,     // the document, a tile entry or a room entry is not an object
    RowNotArray,   // a row is not an array of tile entries (it is read as a row of its one value)
    Missing,       // a key the loader needs is absent: keyPath names the key
    NotArray,      // "size", "sizeTile", "sprites" or "exits" is not an array
    NotNumber,     // a number is wanted ("size"[0], "tile", "exit", "rarety", ...) and the value is none
    NotString,     // "defaultTexture", a layer path or a room path is not a string
    TooFewValues,  // "size", "sizeTile" or "exits" has fewer than `limit` values
    OutOfRange,    // a number outside [lowest, limit] once its fraction is dropped, or not finite
    TooMany,       // more rows, entries of a row or layers of a tile than `limit`
};

class DataFault : public std::runtime_error {
public:
    // `description` is the loader's own text for the fault, which the game prints as it is.
    DataFault(DataFaultKind kind, nlohmann::json::json_pointer keyPath, const std::string& description,
              long long lowest = 0, long long limit = 0)
        : std::runtime_error(description), kind(kind), keyPath(std::move(keyPath)), lowest(lowest), limit(limit) {}

    // Puts the path of the value the fault was found in before its own (relative) path.
    void placeUnder(const nlohmann::json::json_pointer& parent) { keyPath = parent / keyPath; }

    DataFaultKind kind;
    nlohmann::json::json_pointer keyPath;  // the value at fault, or the object lacking the key for Missing
    int row = -1;                          // the row being read, -1 for the header
    long long lowest;
    long long limit;
};
