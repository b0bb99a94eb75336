// The checker's reading of data files, through the programs' own dataFile: only a regular file is
// read, anything else is named for what it is, in the words of the checker's findings.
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
