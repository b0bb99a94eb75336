/*
 * Turns lists of room entries in parsed JSON into a table of weighted file paths grouped by door
 * mask, and draws paths from one group. Filling goes list by list: each element is read and
 * checked in full, its exits become the mask, and the entry is appended while a running weight sum
 * per mask is kept finite. The draw later relies on those finite, non-negative sums.
 */
#include "dungeon/roomTables.h"

#include <cmath>
#include <stdexcept>

#include "core/dataFault.h"
#include "core/jsonRead.h"
#include "core/random.h"

using nlohmann::json;

std::string roomEntryName(const char* listKey, int position) {
    return std::string("\"") + listKey + "\"[" + std::to_string(position) + "]";
}

namespace {

using JsonPath = json::json_pointer;

// One read of an entry's value at `at`, a failure raised as a DataFault with the library's or the
// checked read's own description.
template <typename Read>
auto readAt(const json& value, const JsonPath& at, DataFaultKind typeFault, Read read) {
    try {
        return read();
    } catch (const std::out_of_range& error) {
        throw DataFault(DataFaultKind::OutOfRange, at, error.what());
    } catch (const json::exception& error) {
        // Null comes first, so a null value is Missing whatever type was wanted, while a number
        // under "path" is NotString.
        throw DataFault(value.is_null() ? DataFaultKind::Missing : typeFault, at, error.what());
    }
}

const json& memberOf(const json& entry, const char* key) {
    try {
        return jsonRead::member(entry, key);
    } catch (const json::exception& error) {
        // The empty path points at the entry itself, since there is no member to name yet.
        throw DataFault(DataFaultKind::NotObject, JsonPath(), error.what());
    }
}

}  // namespace

RoomEntry readRoomEntry(const json& entry, const std::string& name, int& mask) {
    const json& pathValue = memberOf(entry, "path");
    std::string path =
        readAt(pathValue, JsonPath("/path"), DataFaultKind::NotString, [&] { return pathValue.get<std::string>(); });
    const json& exits = memberOf(entry, "exits");
    Exits doors{};
    // One element is needed per side; elements past the last side are not looked at.
    for (const Side side : kSides) {
        const auto element = sideIndex(side);
        const json* value = nullptr;
        try {
            // A short array and a value that is no array throw different types here. The narrower
            // handler must come first, as json::out_of_range derives from json::exception.
            value = &exits.at(element);
        } catch (const json::out_of_range& error) {
            throw DataFault(DataFaultKind::TooFewValues, JsonPath("/exits"), error.what(), 0, kSideCount);
        } catch (const json::exception& error) {
            throw DataFault(exits.is_null() ? DataFaultKind::Missing : DataFaultKind::NotArray, JsonPath("/exits"),
                            error.what());
        }
        doors[side] = readAt(*value, JsonPath("/exits") / element, DataFaultKind::NotNumber,
                             [&] { return jsonRead::toInt(*value, name + " \"exits\""); }) != 0;
    }
    const json& weightValue = memberOf(entry, "rarety");
    const float weight = readAt(weightValue, JsonPath("/rarety"), DataFaultKind::NotNumber,
                                [&] { return jsonRead::toFiniteFloat(weightValue, name + " \"rarety\""); });
    if (weight < 0.0f) {
        throw DataFault(DataFaultKind::OutOfRange, JsonPath("/rarety"),
                        name + " (\"" + path + "\"): \"rarety\" " + std::to_string(weight) +
                            " is negative; weights must be 0 or more");
    }
    // Set only once the whole entry has passed, so a throw above leaves the caller's mask alone.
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
    // Points at the list itself, not a copy: the document must outlive its use.
    return &list;
}

bool addRoomEntry(const json& element, const std::string& name, RoomTableFill& fill, int& mask) {
    RoomEntry entry = readRoomEntry(element, name, mask);
    return fill.append(mask, std::move(entry));
}

RoomTableFill::RoomTableFill(RoomTable& table) : table(table) {
    // Entries from earlier fills count too, so a second list read into the same table continues
    // their sums.
    for (std::size_t mask = 0; mask < table.size(); ++mask) totals[mask] = getTotalRaretyRooms(table[mask]);
}

bool RoomTableFill::append(int mask, RoomEntry entry) {
    // The mask must be 0 to 15, as the indexing below is unchecked.
    const auto list = static_cast<std::size_t>(mask);
    const float total = totals[list] + entry.second;
    // Tested before anything changes. Weights of 3e38 and 1e38 are each finite, but their float
    // sum is infinite, so the second is refused.
    if (!std::isfinite(total)) return false;
    totals[list] = total;
    table[list].push_back(std::move(entry));
    return true;
}

// Entries are appended as they are read, so when one throws, those before it stay in the table.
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
    // Must keep adding floats in list order, or the sums kept by RoomTableFill stop matching.
    for (const RoomEntry& entry : list) total += entry.second;
    return total;
}

std::string getRandomRoomPath(const RoomList& list, RandomEngine& engine) {
    const float total = getTotalRaretyRooms(list);
    // Tables are filled with finite weights of 0 or more; anything else yields the first entry.
    if (!std::isfinite(total) || total < 0.0f) return list.empty() ? kErrorRoomPath : list.front().first;
    const float draw = randomFloat(engine, 0.0f, total);
    float running = 0.0f;
    for (const RoomEntry& entry : list) {
        running += entry.second;
        // Weights 1, 3 and 2 total 6; a draw of 3.5 passes the first sum, 1, and stops at the
        // second, 4.
        if (running >= draw) return entry.first;
    }
    // An empty list totals 0, passes the check above and ends here.
    return kErrorRoomPath;
}
