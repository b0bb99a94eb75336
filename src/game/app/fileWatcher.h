// Tells when a file that the current dungeon read changes on disk, so that the game can build the
// same dungeon again with the edit in place. Uses the platform's file notification (inotify on
// Linux) on the folders of the watched files: a change is seen whether a file is rewritten in place,
// replaced by a rename (as editors save), created or removed. Elsewhere it watches nothing.
//
// The watch follows paths, not the folders that happen to lie there: a folder that is removed,
// replaced or moved away is watched again as soon as its path names a folder again, and a folder
// that does not exist yet is watched once it appears (its nearest existing parent stands in until
// then). Paths are compared in their normal form, so two spellings of one file are one file, and
// a symbolic link is watched both where it lies and where it points.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class FileWatcher {
public:
    // Changes settle this long without a further one before they are reported: a file written in
    // several steps is then reported once, after its last write.
    static constexpr double kSettleSeconds = 0.15;

    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Whether the platform notifies this process of changes; false where it cannot (no inotify, or
    // its limits reached), and then poll never reports anything.
    bool available() const { return notifier >= 0; }

    // Watches exactly these files (paths as the programs open them) from now on, instead of those
    // watched before. A file that does not exist yet is watched for its creation, in a folder that
    // need not exist yet either.
    void watch(const std::vector<std::string>& files);

    // Reads what the platform reported since the last call, without waiting. True once, when some
    // watched file has changed and no further change came for kSettleSeconds; `now` is a clock in
    // seconds (the game's time), so that tests drive it exactly.
    bool poll(double now);

private:
    // Reads pending notifications; true when one of them concerns a watched file or its folder.
    // Sets `rearm` when a watched folder went away, or a folder on the way to one changed.
    bool readNotifications(bool& rearm);
    // Watches every existing folder that holds a watched file or lies above one, and no other.
    // True when the path of a watched file's folder now names another folder than the one watched
    // there before (it was created, replaced, put back, or is gone).
    bool arm();
    // Stops watching a path; the folder's watch ends with the last path that names it.
    void detach(const std::string& folder);
    // Drops everything known of a watch that the platform has ended.
    void forget(int descriptor);

    int notifier = -1;
    std::set<std::string> watchedFiles;  // normal absolute paths, links and their targets alike
    std::set<std::string> fileFolders;   // the folders of the watched files
    // Those folders and every folder above them: the paths a watch is kept on.
    std::set<std::string> folderPaths;
    std::map<int, std::set<std::string>> pathsOfWatch;  // by watch descriptor: one folder may have several names
    std::map<std::string, int> watchOfPath;
    bool pending = false;
    double lastChange = 0.0;
};
