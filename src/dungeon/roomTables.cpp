#include "dungeon/roomTables.h"

#include <cmath>
#include <stdexcept>

#include "core/jsonRead.h"
#include "core/random.h"

using nlohmann::json;

std::string roomEntryName(const char* listKey, int position) {
    return std::string("\"") + listKey + "\"[" + std::to_string(position) + "]";
}

RoomEntry readRoomEntry(const json& entry, const std::string& name, int& mask) {
    std::string path = jsonRead::member(entry, "path").get<std::string>();
    const json& exits = jsonRead::member(entry, "exits");
    Exits doors{};
    for (const Side side : kSides) {
        doors[side] = jsonRead::toInt(exits.at(static_cast<std::size_t>(sideNumber(side))), name + " \"exits\"") != 0;
    }
    const float weight = jsonRead::toFiniteFloat(jsonRead::member(entry, "rarety"), name + " \"rarety\"");
    if (weight < 0.0f) {
        throw std::invalid_argument(name + " (\"" + path + "\"): \"rarety\" " + std::to_string(weight) +
                                    " is negative; weights must be 0 or more");
    }
    mask = exitMask(doors);
    return RoomEntry{std::move(path), weight};
}

const json* roomList(const json& document, const char* listKey) {
    const json& list = jsonRead::member(document, listKey);
    if (list.is_null()) return nullptr;
    if (!list.is_array() && !list.is_object()) {
        throw std::invalid_argument(std::string("\"") + listKey + "\" must be an array of room entries, not " +
                                    list.type_name());
    }
    return &list;
}

bool addRoomEntry(const json& element, const std::string& name, RoomTableFill& fill, int& mask) {
    RoomEntry entry = readRoomEntry(element, name, mask);
    return fill.append(mask, std::move(entry));
}

RoomTableFill::RoomTableFill(RoomTable& table) : table(table) {
    for (std::size_t mask = 0; mask < table.size(); ++mask) totals[mask] = getTotalRaretyRooms(table[mask]);
}

bool RoomTableFill::append(int mask, RoomEntry entry) {
    const auto list = static_cast<std::size_t>(mask);
    const float total = totals[list] + entry.second;
    if (!std::isfinite(total)) return false;
    totals[list] = total;
    table[list].push_back(std::move(entry));
    return true;
}

void fillRoomTable(const json& document, const char* listKey, RoomTable& table) {
    const json* list = roomList(document, listKey);
    if (list == nullptr) return;
    RoomTableFill fill(table);
    int position = 0;
    // An object is read as the list of its values, in the order of their keys.
    for (const json& element : *list) {
        const std::string name = roomEntryName(listKey, position);
        int mask = 0;
        if (!addRoomEntry(element, name, fill, mask)) {
            throw std::invalid_argument(name + ": the weights of its door mask no longer sum to a finite number");
        }
        ++position;
    }
}

float getTotalRaretyRooms(const RoomList& list) {
    float total = 0.0f;
    for (const RoomEntry& entry : list) total += entry.second;
    return total;
}

std::string getRandomRoomPath(const RoomList& list, std::mt19937& engine) {
    const float total = getTotalRaretyRooms(list);
    // Tables are filled with finite weights of 0 or more; anything else yields the first entry.
    if (!std::isfinite(total) || total < 0.0f) return list.empty() ? kErrorRoomPath : list.front().first;
    const float draw = randomFloat(engine, 0.0f, total);
    float running = 0.0f;
    for (const RoomEntry& entry : list) {
        running += entry.second;
        if (running >= draw) return entry.first;
    }
    return kErrorRoomPath;
}
