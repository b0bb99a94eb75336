// The folders above a file that is about to be written, made as `mkdir -p` makes them, and taken
// back when the write fails.
#pragma once

#include <string>
#include <vector>

struct MadeFolders {
    std::vector<std::string> made;  // in the spelling of the file's path, outermost first
    std::string problem;            // why a folder could not be made; "" when every one is there
};

// Makes the folders missing above `file`. On failure it removes those it made and names the
// folder and the system's reason.
MadeFolders makeFoldersFor(const std::string& file);

// Removes the folders that makeFoldersFor made, innermost first, as far as they are still empty.
void removeMadeFolders(const MadeFolders& folders);
