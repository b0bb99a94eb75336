#include "tiled/configEdit.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/jsonRead.h"
#include "tiled/diagnostics.h"
#include "tiled/fileWrite.h"
#include "tilemap/mapFile.h"

using nlohmann::ordered_json;

namespace tiled {
namespace {

std::string normalised(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// A whole weight is written as an integer, as the shipped configurations write it.
ordered_json weightValue(double weight) {
    if (weight == std::floor(weight) && weight < 1e15) return static_cast<long long>(weight);
    return weight;
}

}  // namespace

std::optional<RoomKind> roomKindNamed(const std::string& name) {
    if (name == "start") return RoomKind::Start;
    if (name == "middle") return RoomKind::Middle;
    if (name == "end") return RoomKind::End;
    return std::nullopt;
}

const char* roomListKey(RoomKind kind) {
    switch (kind) {
        case RoomKind::Start:
            return "startRooms";
        case RoomKind::Middle:
            return "middleRooms";
        case RoomKind::End:
            return "endRooms";
    }
    return "middleRooms";
}

ConfigChange addRoom(ordered_json& config, RoomKind kind, const std::string& roomPath, const std::vector<int>& exits,
                     std::optional<double> weight) {
    if (!config.is_object()) throw std::runtime_error("the configuration is not a JSON object");
    if (weight && (!std::isfinite(*weight) || *weight < 0.0)) {
        throw std::runtime_error("the weight must be a finite number of 0 or more");
    }
    const char* key = roomListKey(kind);
    if (!config.contains(key)) config[key] = ordered_json::array();
    ordered_json& list = config[key];
    if (!list.is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
    const std::string wanted = normalised(roomPath);
    ConfigChange change;
    bool found = false;
    for (std::size_t index = 0; index < list.size();) {
        ordered_json& entry = list[index];
        const bool same = entry.is_object() && entry.contains("path") && entry["path"].is_string() &&
                          normalised(entry["path"].get<std::string>()) == wanted;
        if (!same) {
            ++index;
            continue;
        }
        if (found) {
            list.erase(index);
            continue;
        }
        found = true;
        entry["path"] = roomPath;
        entry["exits"] = exits;
        if (weight) entry["rarety"] = weightValue(*weight);
        if (!entry.contains("rarety")) entry["rarety"] = 1;
        ++index;
    }
    if (!found) {
        ordered_json entry;
        entry["path"] = roomPath;
        entry["exits"] = exits;
        entry["rarety"] = weight ? weightValue(*weight) : ordered_json(1);
        list.push_back(entry);
        change.added = true;
    }
    return change;
}

std::optional<std::pair<int, int>> listedRoomPixelSize(const std::string& configPath) {
    try {
        const nlohmann::json config = jsonRead::readFile(configPath);
        for (const char* key : {"startRooms", "middleRooms", "endRooms"}) {
            if (!config.is_object() || !config.contains(key) || !config[key].is_array()) continue;
            for (const nlohmann::json& entry : config[key]) {
                if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
                try {
                    int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
                    std::string defaultTexture;
                    mapFile::readHeader(jsonRead::readFile(entry["path"].get<std::string>()), width, height, tileWidth,
                                        tileHeight, defaultTexture);
                    return std::make_pair(width * tileWidth, height * tileHeight);
                } catch (const std::exception&) {
                    continue;  // an unreadable room: the checker's business, not this one's
                }
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

ConfigChange addRoomToFile(const std::string& configPath, RoomKind kind, const std::string& roomPath,
                           const std::vector<int>& exits, std::optional<double> weight) {
    std::ifstream in(configPath, std::ios::binary);
    if (!in) throw Refusal(SourcePos{configPath, 0, 0}, "cannot read this configuration");
    std::ostringstream text;
    text << in.rdbuf();
    ordered_json config;
    try {
        config = ordered_json::parse(text.str());
    } catch (const ordered_json::parse_error& error) {
        throw Refusal(positionInText(configPath, text.str(), error.byte > 0 ? error.byte - 1 : 0),
                      std::string("not valid JSON: ") + error.what());
    }
    ConfigChange change;
    try {
        change = addRoom(config, kind, roomPath, exits, weight);
    } catch (const std::runtime_error& error) {
        throw Refusal(SourcePos{configPath, 0, 0}, error.what());
    }
    writeFileAtomically(configPath, config.dump(2) + "\n");
    return change;
}

}  // namespace tiled
