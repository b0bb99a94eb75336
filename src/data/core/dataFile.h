// Reading data files without ever blocking: only a regular file is opened for reading. A FIFO, a
// device, a socket or a directory is named for what it is instead, since reading one could wait
// forever (a FIFO without a writer, a terminal) or never end (/dev/zero).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dataFile {

// Why a path cannot be read as a data file.
struct Problem {
    enum class Kind {
        System,      // the open, status or read failed: `error` holds its errno
        Directory,   // the path is a directory
        NotRegular,  // a FIFO, device, socket: reading one could block or never end
        TooLong,     // longer than the reader's limit
    };
    Kind kind = Kind::System;
    int error = 0;
    std::string reason;  // the system's text for error ("No such file or directory"), or "is a FIFO"
};

// No limit on the bytes read.
inline constexpr std::size_t kNoLimit = SIZE_MAX;

// What keeps `path` from being read as a data file, or nothing for a regular file that opens.
// Looks at the file without opening it for reading first, so that it never blocks.
std::optional<Problem> problem(const std::string& path);

// The whole content of the regular file at `path`, at most maxBytes of it: a longer file is refused
// (TooLong, its reason naming the limit and `holder`, "a room file") before anything is
// read. On failure `text` is left empty.
std::optional<Problem> readAll(const std::string& path, std::string& text, std::size_t maxBytes = kNoLimit,
                               std::string_view holder = "such a file");

// "cannot open PATH: reason", the line a loader prints for a file it could not open.
std::string cannotOpen(const std::string& path, const Problem& problem);

}  // namespace dataFile
