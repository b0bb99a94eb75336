// Preview of room files: draws rooms layer by layer into one PNG, as the game would show them.
#pragma once

#include <string>
#include <vector>

// Lays the rooms out left to right in rows of `columns` rooms ("-" leaves a slot empty) and writes
// the picture to outputPath; sheet paths in the room files are read relative to the working directory.
bool writePreview(const std::string& outputPath, int columns, const std::vector<std::string>& roomPaths);
