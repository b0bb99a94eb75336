// The built-in room catalogue of cairnholt_fixed: one room file per room kind and exact set of doors.
#pragma once

#include <array>
#include <string>

inline constexpr const char* kFixedConfigPath = "assets/mapData/maps/basicDongeon/config.json";

// The start room's file whatever its doors; for middle and end rooms the file of the row that
// matches all four exits exactly, and the dead-end file for every other combination.
std::string cataloguePath(int roomType, const std::array<bool, 4>& exits);
