// Why a room file cannot be loaded, as data: what kind of fault, at which key path, in which row,
// against which limit. The game prints the description the loader has always given; the tools word
// the fault for people from its fields, so that none of them reads the description back.
#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

enum class RoomFaultKind {
    NotObject,     // the document, or a tile entry, is not an object
    RowNotArray,   // a row is not an array of tile entries (it is read as a row of its one value)
    Missing,       // a key the loader needs is absent
    NotArray,      // "size", "sizeTile" or "sprites" is not an array
    NotNumber,     // a dimension, a column, an "exit" or a "loadRawImage" is not a number
    NotString,     // "defaultTexture" or a layer path is not a string
    TooFewValues,  // "size" or "sizeTile" has fewer than `limit` values
    OutOfRange,    // a number outside [lowest, limit] once its fraction is dropped
    TooMany,       // more rows, entries of a row or layers of a tile than `limit`
};

class RoomFault : public std::runtime_error {
public:
    // `description` is the loader's own text for the fault, which the game prints as it is.
    RoomFault(RoomFaultKind kind, nlohmann::json::json_pointer keyPath, const std::string& description,
              long long lowest = 0, long long limit = 0)
        : std::runtime_error(description), kind(kind), keyPath(std::move(keyPath)), lowest(lowest), limit(limit) {}

    // Puts the path of the value the fault was found in before its own (relative) path.
    void placeUnder(const nlohmann::json::json_pointer& parent) { keyPath = parent / keyPath; }

    RoomFaultKind kind;
    nlohmann::json::json_pointer keyPath;  // the value at fault, or the object lacking the key for Missing
    int row = -1;                          // the row being read, -1 for the header
    long long lowest;
    long long limit;
};
