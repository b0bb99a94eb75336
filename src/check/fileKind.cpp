#include "check/fileKind.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

std::string errnoReason(int error) {
    if (error == ENOENT || error == ENOTDIR) return "does not exist";
    return std::string("cannot be read: ") + std::strerror(error);
}

// Holds a descriptor opened without blocking (a FIFO would otherwise wait for a writer); closes it.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : descriptor(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~OpenFile() {
        if (descriptor >= 0) close(descriptor);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // The reason the file cannot be read as a regular file, checked on the open descriptor itself.
    std::optional<std::string> problem() const {
        if (descriptor < 0) return errnoReason(errno);
        struct stat status {};
        if (fstat(descriptor, &status) != 0) return errnoReason(errno);
        if (!S_ISREG(status.st_mode)) return kindOf(status.st_mode);
        return std::nullopt;
    }

    int descriptor;
};

}  // namespace

std::optional<std::string> unreadableFileReason(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return errnoReason(errno);
    if (!S_ISREG(status.st_mode)) return kindOf(status.st_mode);
    const OpenFile file(path);
    return file.problem();
}

std::optional<std::string> readRegularFile(const std::string& path, std::string& text) {
    text.clear();
    // Check the kind before opening: opening some devices has effects of its own.
    if (std::optional<std::string> reason = unreadableFileReason(path)) return reason;
    const OpenFile file(path);
    if (std::optional<std::string> reason = file.problem()) return reason;
    struct stat status {};
    if (fstat(file.descriptor, &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > kMaxDataFileBytes) {
        return "is larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MiB, more than any data file may be";
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = read(file.descriptor, buffer, sizeof buffer);
        if (count == 0) return std::nullopt;
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            text.clear();
            return errnoReason(error);
        }
        text.append(buffer, static_cast<std::size_t>(count));
        // A file that grows while it is read is cut off where it passes the bound.
        if (text.size() > kMaxDataFileBytes) {
            text.clear();
            return "is larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MiB, more than any data file may be";
        }
    }
}
