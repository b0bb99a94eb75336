#include "core/dataFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dataFile {
namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISCHR(mode)) return "is a character device";
    if (S_ISBLK(mode)) return "is a block device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

Problem systemProblem(int error) { return Problem{Problem::Kind::System, error, std::strerror(error)}; }

std::optional<Problem> kindProblem(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return std::nullopt;
    const Problem::Kind kind = S_ISDIR(status.st_mode) ? Problem::Kind::Directory : Problem::Kind::NotRegular;
    return Problem{kind, 0, kindOf(status.st_mode)};
}

// A descriptor opened without blocking (opening a FIFO for reading would wait for a writer), closed
// when it goes.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : descriptor(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (descriptor < 0) openError = errno;
    }
    ~OpenFile() {
        if (descriptor >= 0) close(descriptor);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // The problem of what was opened, checked on the descriptor itself, so that a file swapped for
    // a FIFO between the look and the open is still refused; `size` receives its length.
    std::optional<Problem> problem(std::size_t& size) const {
        if (descriptor < 0) return systemProblem(openError);
        struct stat status {};
        if (fstat(descriptor, &status) != 0) return systemProblem(errno);
        if (std::optional<Problem> kind = kindProblem(status)) return kind;
        size = static_cast<std::size_t>(status.st_size);
        return std::nullopt;
    }

    int descriptor;
    int openError = 0;
};

}  // namespace

std::optional<Problem> problem(const std::string& path) {
    // Look before opening: opening some devices has effects of its own.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return systemProblem(errno);
    if (std::optional<Problem> kind = kindProblem(status)) return kind;
    const OpenFile file(path);
    std::size_t size = 0;
    return file.problem(size);
}

std::optional<Problem> readAll(const std::string& path, std::string& text, std::size_t maxBytes,
                               std::string_view holder) {
    text.clear();
    // Look before opening, as problem() does, then open once.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return systemProblem(errno);
    if (std::optional<Problem> kind = kindProblem(status)) return kind;
    const OpenFile file(path);
    std::size_t size = 0;
    if (std::optional<Problem> found = file.problem(size)) return found;
    if (size > maxBytes) {
        return Problem{Problem::Kind::TooLong, 0,
                       "is " + std::to_string(size) + " bytes long, more than the " + std::to_string(maxBytes) +
                           " bytes " + std::string(holder) + " may hold"};
    }
    text.reserve(size);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = read(file.descriptor, buffer, sizeof buffer);
        if (count == 0) return std::nullopt;
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            text.clear();
            return systemProblem(error);
        }
        // A file that grew after its size was taken is cut off at the limit, as if it ended there.
        const std::size_t room = maxBytes - text.size();
        text.append(buffer, std::min(static_cast<std::size_t>(count), room));
        if (text.size() == maxBytes) return std::nullopt;
    }
}

std::string cannotOpen(const std::string& path, const Problem& problem) {
    return "cannot open " + path + ": " + problem.reason;
}

}  // namespace dataFile
