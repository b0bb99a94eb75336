#include "core/fileWrite.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fileWrite {
namespace {

// Temporary files are named ".NAME.tmp.PID.XXXXXX": the process that made one is known by its name.
// Appended piece by piece: GCC 12 warns falsely of overlapping copies in `"." + std::string&&`.
std::string temporaryPrefix(const fs::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp.";
    return prefix;
}

fs::path folderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// Removes the temporary files of `target` whose process has ended: a run killed while writing.
void removeStaleTemporaries(const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code error;
    for (fs::directory_iterator entry(folderOf(target), error), end; !error && entry != end; entry.increment(error)) {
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

// Writes all of `content`, flushes it to the disk and closes the descriptor; the errno of the first
// failure, or 0. The flush is where a file system that allocates late reports a full disk.
int writeAndClose(int descriptor, const std::string& content) {
    int reason = 0;
    for (std::size_t written = 0; reason == 0 && written < content.size();) {
        const ssize_t count = write(descriptor, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) reason = errno;
        if (count == 0) reason = ENOSPC;
        if (count > 0) written += static_cast<std::size_t>(count);
    }
    if (reason == 0 && fsync(descriptor) != 0 && errno != EINVAL) reason = errno;
    if (close(descriptor) != 0 && reason == 0) reason = errno;
    return reason;
}

std::string kindProblem(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISCHR(mode)) return "it is a character device, not a file";
    if (S_ISBLK(mode)) return "it is a block device, not a file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "";
}

struct Pending {
    fs::path target;
    std::string temporary;
    IfThere ifThere = IfThere::Replace;
};

// Puts the temporary file in its target's place; the errno of the failure, or 0.
int putInPlace(const Pending& file) {
    if (file.ifThere == IfThere::Replace) return rename(file.temporary.c_str(), file.target.c_str()) == 0 ? 0 : errno;
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, file.target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A file system (or a system, as a browser's) that cannot rename without replacing: a link, made
    // only where no file is.
    if (link(file.temporary.c_str(), file.target.c_str()) != 0) return errno;
    unlink(file.temporary.c_str());
    return 0;
}

void removeAll(const std::vector<Pending>& pending, std::size_t from) {
    for (std::size_t i = from; i < pending.size(); ++i) unlink(pending[i].temporary.c_str());
}

// Writes one output into its temporary file; the temporary's name, or the failure.
std::optional<Failure> writeTemporary(const Output& output, std::vector<Pending>& pending) {
    const fs::path target(output.atLink == AtLink::Follow ? followLinks(output.path) : output.path);
    if (const std::string problem = targetProblem(target.string()); !problem.empty())
        return Failure{output.path, problem};
    removeStaleTemporaries(target);
    // The file replaced keeps its mode; a link replaced gives way to a file of the usual mode.
    mode_t mode = defaultMode();
    struct stat status {};
    if (lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) mode = status.st_mode & 07777;
    std::string name = (folderOf(target) / (temporaryPrefix(target) + std::to_string(getpid()) + ".XXXXXX")).string();
    // mkostemp creates the file with O_EXCL: a link or file planted under the name makes it pick another.
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int reason = errno;
        return Failure{output.path, std::strerror(reason), reason};
    }
    int reason = fchmod(descriptor, mode) != 0 ? errno : 0;
    const int written = writeAndClose(descriptor, output.content);
    if (reason == 0) reason = written;
    if (reason != 0) {
        unlink(name.c_str());
        return Failure{output.path, std::strerror(reason), reason};
    }
    pending.push_back(Pending{target, name, output.ifThere});
    return std::nullopt;
}

}  // namespace

std::string targetProblem(const std::string& path) {
    if (path.empty()) return "no file is named";
    const fs::path name = fs::path(path).filename();
    if (name.empty() || name == "." || name == "..") return "it names a folder, not a file";
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        // A link is replaced, not followed: only what the name itself is counts.
        struct stat own {};
        if (lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode) && !S_ISDIR(status.st_mode)) return "";
        return kindProblem(status.st_mode);
    }
    return "";
}

std::optional<Failure> writeFiles(const std::vector<Output>& outputs) {
    std::vector<Pending> pending;
    for (const Output& output : outputs) {
        if (std::optional<Failure> failure = writeTemporary(output, pending)) {
            removeAll(pending, 0);
            return failure;
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (const int reason = putInPlace(pending[i]); reason != 0) {
            removeAll(pending, i);
            return Failure{outputs[i].path, std::strerror(reason), reason};
        }
    }
    return std::nullopt;
}

std::optional<Failure> writeFile(const std::string& path, const std::string& content, AtLink atLink, IfThere ifThere) {
    return writeFiles({Output{path, content, atLink, ifThere}});
}

void reportOversizedWrites() { std::signal(SIGXFSZ, SIG_IGN); }

std::string followLinks(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved.string();
}

std::optional<std::string> sameFileAs(const std::string& path, const std::vector<std::string>& inputs) {
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) return std::nullopt;
    for (const std::string& input : inputs) {
        struct stat status {};
        if (stat(input.c_str(), &status) == 0 && status.st_dev == target.st_dev && status.st_ino == target.st_ino)
            return input;
    }
    return std::nullopt;
}

}  // namespace fileWrite
