// Room files and dungeon configurations of Cairnholt, built from a few interior themes
// for every room kind and door mask.
#pragma once

#include <string>

// Writes a text file, creating its folders; says so on standard error and returns false if it
// cannot.
bool writeText(const std::string& path, const std::string& text);

// Writes every room file and both configurations below outputRoot (the data root);
// returns false if a file could not be written.
bool writeRooms(const std::string& outputRoot);
