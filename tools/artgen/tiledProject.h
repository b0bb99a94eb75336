// The Tiled project of Cairnholt's data: the property types the room importer reads, the folders
// authors paint from, the editor extension and the commands that run the tools on a map.
#pragma once

#include <string>

// The project's file name, below the data root.
inline constexpr const char* kTiledProjectName = "cairnholt.tiled-project";

// Writes the project below outputRoot (the data root); returns false if it could not be written.
bool writeTiledProject(const std::string& outputRoot);
