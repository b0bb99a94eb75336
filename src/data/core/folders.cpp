/*
 * Creates the missing folders above a file and records each one it made, so that a failure here,
 * or a later one of the caller's, can take back those and no others.
 */
#include "core/folders.h"

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "core/toolOutput.h"

MadeFolders makeFoldersFor(const std::string& file) {
    MadeFolders folders;
    std::vector<std::filesystem::path> missing;
    std::error_code failed;
    for (std::filesystem::path folder = std::filesystem::path(file).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        const std::filesystem::file_status status = std::filesystem::status(folder, failed);
        if (std::filesystem::exists(status)) break;
        missing.push_back(folder);
        // The root is its own parent, so the walk would not end there without this.
        if (folder == folder.parent_path()) break;
    }
    // Gathered innermost first, so walked backwards: for a/b/c.json, a is made before a/b.
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (::mkdir(folder->c_str(), 0777) == 0) {
            folders.made.push_back(folder->string());
        } else if (errno != EEXIST) {  // made meanwhile by another program: that one's
            folders.problem = "cannot make the folder " + folder->string() + ": " + systemReason(errno);
            removeMadeFolders(folders);
            folders.made.clear();
            return folders;
        }
    }
    return folders;
}

void removeMadeFolders(const MadeFolders& folders) {
    for (auto folder = folders.made.rbegin(); folder != folders.made.rend(); ++folder) {
        // A folder that stays keeps its parents from being empty, so going on would be useless.
        if (::rmdir(folder->c_str()) != 0) return;
    }
}
