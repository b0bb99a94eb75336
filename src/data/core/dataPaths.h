// Where the shipped data lies, relative to the working directory the programs and tools run from.
// Every path the code names by itself is written here, once.
#pragma once

// The configuration of cairnholt: size bounds and the weighted room tables.
inline constexpr const char* kMainConfigPath = "assets/mapData/maps/basicDungeon/config.json";
// The configuration of cairnholt_fixed: size bounds only; its rooms come from the catalogue.
inline constexpr const char* kFixedConfigPath = "assets/mapData/maps/basicDongeon/config.json";
// The folder of the built-in catalogue's room files.
inline constexpr const char* kCatalogueFolder = "assets/mapData/maps/basicDongeon/";
// The room a table without an entry for the doors asked for gives.
inline constexpr const char* kErrorRoomPath = "assets/mapData/maps/Error.json";
// The folder of the shipped sprite sheets (walls, floors, doors, overlays), below which new rooms
// find the sheets of their walls, floor and doors.
inline constexpr const char* kSheetFolder = "assets/mapData/assets/";
// The image a layer shows where its sprite sheet cannot be read.
inline constexpr const char* kMissingTexturePath = "assets/mapData/assets/default/Missing.png";
