// The checker's reading of data files, through the programs' own dataFile: only a regular file is
// read, anything else is named for what it is, in the words of the checker's findings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/sourceDocument.h"

// What keeps `path` from being read as a data file ("does not exist", "is a directory", "is a
// FIFO", "cannot be read: Permission denied"), or nothing for a readable regular file. Never blocks.
std::optional<std::string> unreadableFileReason(const std::string& path);

// Reads the whole regular file at `path` into `text`; on failure returns the reason as above and
// leaves `text` empty. A file longer than maxBytes is refused unread, the reason naming the limit
// and `holder` ("a room file"), and `tooLong` (where given) set.
std::optional<std::string> readRegularFile(const std::string& path, std::string& text, std::size_t maxBytes,
                                           std::string_view holder, bool* tooLong = nullptr);

// Reads a regular file of at most maxBytes (the programs' budget for such a file, `holder` naming
// it: "a room file") as a SourceDocument: nothing else is opened.
SourceDocument readDataDocument(const std::string& path, std::size_t maxBytes, std::string_view holder);
// readDataDocument with the budgets of a room file and of a configuration. A room in the plain
// form the tools write (see tilemap/plainRoomText.h) sets `plain`: it has only known keys, whole
// numbers and nothing to note.
SourceDocument readRoomDocument(const std::string& path, bool* plain = nullptr);
SourceDocument readConfigurationDocument(const std::string& path);
// A room file's text, not yet written at `path`, read as readRoomDocument reads the file.
SourceDocument roomDocumentOfText(const std::string& path, std::string text, bool* plain = nullptr);
