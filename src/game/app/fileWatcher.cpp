#include "app/fileWatcher.h"

#include <filesystem>
#include <system_error>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#endif

#ifdef __linux__

namespace {

namespace fs = std::filesystem;

// One spelling for every path: absolute (from the working directory as it is now), with "." and
// ".." resolved by name and no trailing separator.
std::string normalPath(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    fs::path normal = absolute.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal.string();
}

// The file itself, then each file a chain of symbolic links leads to (a link that points further
// than this is a loop, as the system takes it).
constexpr int kMaxLinkSteps = 40;

std::vector<std::string> fileAndTargets(const std::string& file) {
    std::vector<std::string> chain{normalPath(file)};
    fs::path at = chain.front();
    for (int step = 0; step < kMaxLinkSteps; ++step) {
        std::error_code error;
        if (!fs::is_symlink(at, error)) break;
        const fs::path target = fs::read_symlink(at, error);
        if (error) break;
        at = normalPath(target.is_absolute() ? target : at.parent_path() / target);
        chain.push_back(at.string());
    }
    return chain;
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Whatever can make a file read differently: written in place, moved in or out, created, removed;
// and the watched folder itself removed or moved away.
constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

FileWatcher::FileWatcher() : notifier(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatcher::~FileWatcher() {
    if (notifier >= 0) close(notifier);
}

void FileWatcher::watch(const std::vector<std::string>& files) {
    if (notifier < 0) return;
    watchedFiles.clear();
    fileFolders.clear();
    folderPaths.clear();
    for (const std::string& file : files) {
        for (const std::string& path : fileAndTargets(file)) {
            watchedFiles.insert(path);
            fileFolders.insert(fs::path(path).parent_path().string());
            for (fs::path folder = fs::path(path).parent_path();; folder = folder.parent_path()) {
                folderPaths.insert(folder.string());
                if (folder == folder.parent_path()) break;
            }
        }
    }
    arm();
}

bool FileWatcher::arm() {
    for (auto known = watchOfPath.begin(); known != watchOfPath.end();) {
        const std::string path = known->first;
        ++known;
        if (folderPaths.count(path) == 0) detach(path);
    }
    bool moved = false;
    for (const std::string& folder : folderPaths) {
        const auto known = watchOfPath.find(folder);
        if (!isFolder(folder)) {
            if (known != watchOfPath.end()) {
                detach(folder);
                moved = moved || fileFolders.count(folder) != 0;
            }
            continue;
        }
        // The same folder gives the same descriptor back; another folder at this path a new one.
        const int descriptor = inotify_add_watch(notifier, folder.c_str(), kChanges | IN_ONLYDIR);
        if (descriptor < 0) continue;  // unreadable, or the watch limit reached
        if (known != watchOfPath.end() && known->second == descriptor) continue;
        if (known != watchOfPath.end()) detach(folder);
        moved = moved || fileFolders.count(folder) != 0;
        watchOfPath[folder] = descriptor;
        pathsOfWatch[descriptor].insert(folder);
    }
    return moved;
}

void FileWatcher::detach(const std::string& folder) {
    const auto known = watchOfPath.find(folder);
    if (known == watchOfPath.end()) return;
    const int descriptor = known->second;
    watchOfPath.erase(known);
    const auto paths = pathsOfWatch.find(descriptor);
    if (paths == pathsOfWatch.end()) return;
    paths->second.erase(folder);
    if (!paths->second.empty()) return;
    pathsOfWatch.erase(paths);
    inotify_rm_watch(notifier, descriptor);
}

void FileWatcher::forget(int descriptor) {
    const auto paths = pathsOfWatch.find(descriptor);
    if (paths == pathsOfWatch.end()) return;
    for (const std::string& folder : paths->second) watchOfPath.erase(folder);
    pathsOfWatch.erase(paths);
}

bool FileWatcher::readNotifications(bool& rearm) {
    bool relevant = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = read(notifier, buffer, sizeof buffer);
        if (length <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                relevant = rearm = true;  // some notifications were lost: assume the worst
                continue;
            }
            if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
                // The folder watched is gone from its path (or about to be): the path is watched
                // again, where it names a folder, once the events read now are through.
                const auto paths = pathsOfWatch.find(event->wd);
                if (paths != pathsOfWatch.end()) {
                    for (const std::string& folder : paths->second)
                        relevant = relevant || fileFolders.count(folder) != 0;
                    if ((event->mask & IN_IGNORED) == 0) inotify_rm_watch(notifier, event->wd);
                    forget(event->wd);
                    rearm = true;
                }
                continue;
            }
            const auto paths = pathsOfWatch.find(event->wd);
            if (paths == pathsOfWatch.end() || event->len == 0) continue;
            for (const std::string& folder : paths->second) {
                const std::string path = (fs::path(folder) / event->name).string();
                if (watchedFiles.count(path) != 0 || fileFolders.count(path) != 0) relevant = true;
                if (folderPaths.count(path) != 0) rearm = true;
            }
        }
    }
    return relevant;
}

#else

FileWatcher::FileWatcher() = default;
FileWatcher::~FileWatcher() = default;
void FileWatcher::watch(const std::vector<std::string>&) {}
bool FileWatcher::arm() { return false; }
void FileWatcher::detach(const std::string&) {}
void FileWatcher::forget(int) {}
bool FileWatcher::readNotifications(bool&) { return false; }

#endif

bool FileWatcher::poll(double now) {
    if (notifier < 0) return false;
    bool rearm = false;
    bool changed = readNotifications(rearm);
    // A folder that appeared, or came back, may have been filled before its watch was in place.
    if (rearm && arm()) changed = true;
    if (changed) {
        pending = true;
        lastChange = now;
    }
    if (!pending || now - lastChange < kSettleSeconds) return false;
    pending = false;
    return true;
}
