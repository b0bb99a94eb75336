// Room tables of the main program: for each room kind, one list of weighted room files per door
// mask, read from the dungeon configuration, and the weighted choice of a file from one list.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/dataPaths.h"
#include "core/random.h"
#include "dungeon/matrixCase.h"

// A room file path and its weight (the entry's "rarety").
using RoomEntry = std::pair<std::string, float>;
using RoomList = std::vector<RoomEntry>;
// Indexed by exit mask, 0 to 15.
using RoomTable = std::array<RoomList, kMaskCount>;

// Appends the entries of one configuration list ("startRooms", say) to the table, each under its
// exact mask, in document order. A missing or null list adds nothing. Malformed entries raise the
// JSON library's errors; a weight that is negative or not finite, or a list whose weights no
// longer sum to a finite number, is refused with std::invalid_argument naming the entry.
void fillRoomTable(const nlohmann::json& document, const char* listKey, RoomTable& table);

// The three room lists of a configuration, in the order they are read.
inline constexpr const char* kRoomListKeys[] = {"startRooms", "middleRooms", "endRooms"};
// The keys a room entry may hold; every other key is ignored.
inline constexpr const char* kRoomEntryKeys[] = {"path", "exits", "rarety"};

// The list under listKey, or null when it is absent or null. A list that is neither an array nor an
// object raises std::invalid_argument.
const nlohmann::json* roomList(const nlohmann::json& document, const char* listKey);
// How messages name the entry at a position of a list: "middleRooms"[4].
std::string roomEntryName(const char* listKey, int position);
// One entry read as fillRoomTable reads it, raising the same errors; `mask` receives its door mask.
// Every fault of the entry is a DataFault whose key path is within the entry ("/exits/2").
RoomEntry readRoomEntry(const nlohmann::json& entry, const std::string& name, int& mask);

// A room table being filled, with the running weight sum of each of its lists, so that appending
// an entry does not sum the list again. Each running sum is formed by the same float additions in
// list order as getTotalRaretyRooms, so it equals that total exactly.
class RoomTableFill {
public:
    // Starts from the sums of the lists already in the table.
    explicit RoomTableFill(RoomTable& table);
    // Appends the entry to the list of `mask`, unless that list's sum would no longer be finite:
    // then nothing is appended and the result is false.
    bool append(int mask, RoomEntry entry);
    float total(int mask) const { return totals[static_cast<std::size_t>(mask)]; }

private:
    RoomTable& table;
    std::array<float, 16> totals{};
};

// One entry read as above and appended to the list of its mask, as fillRoomTable does with each;
// false, leaving the table as it was, when that list's weights would no longer sum to a finite number.
bool addRoomEntry(const nlohmann::json& entry, const std::string& name, RoomTableFill& fill, int& mask);

float getTotalRaretyRooms(const RoomList& list);
// A path drawn by weight with one draw from `engine` (made for an empty list too); kErrorRoomPath
// for an empty list.
std::string getRandomRoomPath(const RoomList& list, RandomEngine& engine);
