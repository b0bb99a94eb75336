// Tells when a file that the current dungeon read changes on disk, so that the game can build the
// same dungeon again with the edit in place. Uses the platform's file notification (inotify on
// Linux) on the folders of the watched files: a change is seen whether a file is rewritten in place,
// replaced by a rename (as editors save), created or removed. Elsewhere it watches nothing.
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
    // watched before. A file that does not exist yet is watched for its creation where its folder
    // exists.
    void watch(const std::vector<std::string>& files);

    // Reads what the platform reported since the last call, without waiting. True once, when some
    // watched file has changed and no further change came for kSettleSeconds; `now` is a clock in
    // seconds (the game's time), so that tests drive it exactly.
    bool poll(double now);

private:
    // Reads pending notifications; true when one of them concerns a watched file.
    bool readNotifications();

    int notifier = -1;
    std::map<int, std::string> folderOf;       // by watch descriptor
    std::map<std::string, int> watchOfFolder;  // by folder
    std::set<std::string> watchedFiles;        // folder + "/" + file name
    bool pending = false;
    double lastChange = 0.0;
};
