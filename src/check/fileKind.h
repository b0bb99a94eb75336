// Reading a data file only when it is a regular file: a FIFO, a device or a directory is named for
// what it is instead of being opened, so that nothing can block the checker.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The largest data file the checker reads: its positions and document take some 30 times the
// bytes, and no sensible room or configuration comes near it.
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{64} << 20;

// What keeps `path` from being read as a data file ("does not exist", "is a directory", "is a
// FIFO", "cannot be read: Permission denied"), or nothing for a readable regular file. Never blocks.
std::optional<std::string> unreadableFileReason(const std::string& path);

// Reads the whole regular file at `path` into `text`; on failure (also for a file larger than
// kMaxDataFileBytes) returns the reason as above and leaves `text` empty.
std::optional<std::string> readRegularFile(const std::string& path, std::string& text);
