#include "app/fileWatcher.h"

#include <filesystem>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#endif

#ifdef __linux__

namespace {

// The folder a file lies in, "." for a bare name, and its name in that folder.
struct Place {
    std::string folder;
    std::string name;
};

Place placeOf(const std::string& file) {
    const std::filesystem::path path(file);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return Place{folder.string(), path.filename().string()};
}

// Whatever can make a file read differently: written in place, moved in or out, created, removed.
constexpr std::uint32_t kChanges =
    IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

}  // namespace

FileWatcher::FileWatcher() : notifier(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatcher::~FileWatcher() {
    if (notifier >= 0) close(notifier);
}

void FileWatcher::watch(const std::vector<std::string>& files) {
    if (notifier < 0) return;
    std::set<std::string> folders;
    watchedFiles.clear();
    for (const std::string& file : files) {
        const Place place = placeOf(file);
        folders.insert(place.folder);
        watchedFiles.insert(place.folder + "/" + place.name);
    }
    // Folders no longer needed stop being watched; new ones start.
    for (auto known = watchOfFolder.begin(); known != watchOfFolder.end();) {
        if (folders.count(known->first) != 0) {
            ++known;
            continue;
        }
        inotify_rm_watch(notifier, known->second);
        folderOf.erase(known->second);
        known = watchOfFolder.erase(known);
    }
    for (const std::string& folder : folders) {
        if (watchOfFolder.count(folder) != 0) continue;
        const int descriptor = inotify_add_watch(notifier, folder.c_str(), kChanges | IN_ONLYDIR);
        if (descriptor < 0) continue;  // a folder that does not exist, or the watch limit reached
        watchOfFolder[folder] = descriptor;
        folderOf[descriptor] = folder;
    }
}

bool FileWatcher::readNotifications() {
    bool relevant = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = read(notifier, buffer, sizeof buffer);
        if (length <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                relevant = true;  // some notifications were lost: assume the worst
                continue;
            }
            const auto folder = folderOf.find(event->wd);
            if (folder == folderOf.end() || event->len == 0) continue;
            if (watchedFiles.count(folder->second + "/" + event->name) != 0) relevant = true;
        }
    }
    return relevant;
}

#else

FileWatcher::FileWatcher() = default;
FileWatcher::~FileWatcher() = default;
void FileWatcher::watch(const std::vector<std::string>&) {}
bool FileWatcher::readNotifications() { return false; }

#endif

bool FileWatcher::poll(double now) {
    if (notifier < 0) return false;
    if (readNotifications()) {
        pending = true;
        lastChange = now;
    }
    if (!pending || now - lastChange < kSettleSeconds) return false;
    pending = false;
    return true;
}
