// Reading a data file only when it is a regular file: a FIFO, a device or a directory is named for
// what it is instead of being opened, so that nothing can block the checker.
#pragma once

#include <optional>
#include <string>

// What keeps `path` from being read as a data file ("does not exist", "is a directory", "is a
// FIFO", "cannot be read: Permission denied"), or nothing for a readable regular file. Never blocks.
std::optional<std::string> unreadableFileReason(const std::string& path);

// Reads the whole regular file at `path` into `text`; on failure returns the reason as above and
// leaves `text` empty.
std::optional<std::string> readRegularFile(const std::string& path, std::string& text);
