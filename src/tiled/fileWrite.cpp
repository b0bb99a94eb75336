#include "tiled/fileWrite.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tiled/diagnostics.h"

namespace fs = std::filesystem;

namespace tiled {
namespace {

// Temporary files are named ".NAME.tmp.PID.XXXXXX": the process that made one is known by its name.
// (Appended piece by piece: GCC 12 warns falsely of overlapping copies in `"." + std::string&&`.)
std::string temporaryPrefix(const fs::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp.";
    return prefix;
}

// Removes the temporary files of `target` whose process has ended: a run killed while writing.
void removeStaleTemporaries(const fs::path& target) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = temporaryPrefix(target);
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const std::size_t dot = rest.find('.');
        if (dot == std::string::npos || dot == 0 || dot > 9 || rest.size() != dot + 7) continue;
        if (rest.find_first_not_of("0123456789") != dot) continue;
        const pid_t owner = static_cast<pid_t>(std::atol(rest.substr(0, dot).c_str()));
        if (owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat status {};
        // Only a regular file of our own is taken away, never what a link points to.
        if (lstat(entry->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid())
            continue;
        unlink(entry->path().c_str());
    }
}

// The mode a new file gets from the process's umask.
mode_t defaultMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int descriptor, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = write(descriptor, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

std::string followLinks(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved.string();
}

void writeFileAtomically(const std::string& path, const std::string& content, AtLink atLink) {
    const fs::path target(atLink == AtLink::Follow ? followLinks(path) : path);
    const auto refuse = [&](const std::string& why) {
        throw Refusal(SourcePos{path, 0, 0}, "cannot write this file: " + why);
    };
    removeStaleTemporaries(target);
    // The file replaced keeps its mode; a link replaced gives way to a file of the usual mode.
    mode_t mode = defaultMode();
    struct stat status {};
    if (lstat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) refuse("it is a directory");
        if (S_ISREG(status.st_mode)) mode = status.st_mode & 07777;
    }
    std::string name =
        (target.parent_path() / (temporaryPrefix(target) + std::to_string(getpid()) + ".XXXXXX")).string();
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkstemp creates the file with O_EXCL: a link or file planted under the name makes it pick another.
    const int descriptor = mkostemp(buffer.data(), O_CLOEXEC);
    if (descriptor < 0) refuse(std::strerror(errno));
    const std::string temporary(buffer.data());
    const bool written = fchmod(descriptor, mode) == 0 && writeAll(descriptor, content);
    const int writeError = errno;
    if (close(descriptor) != 0 || !written) {
        unlink(temporary.c_str());
        refuse(std::strerror(written ? errno : writeError));
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        refuse(std::strerror(renameError));
    }
}

}  // namespace tiled
