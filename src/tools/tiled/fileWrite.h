// The Tiled tool's writes: core/fileWrite's, refused as the tool refuses a file.
#pragma once

#include <string>
#include <vector>

#include "core/fileWrite.h"
#include "tiled/diagnostics.h"

namespace tiled {

using fileWrite::AtLink;
using fileWrite::followLinks;

// Raised where the system did not let a file be written (a full disk, a folder not writable): what
// the tool refused before writing raises a plain Refusal.
class NotWritten : public Refusal {
public:
    using Refusal::Refusal;
};

// Writes `content` to path as fileWrite::writeFile does. Raises tiled::NotWritten naming the file
// and the reason when it cannot be written; the old file is then kept.
void writeFileAtomically(const std::string& path, const std::string& content, AtLink atLink = AtLink::Replace);

// Writes all the files or none of them, as fileWrite::writeFiles does, raising as above.
void writeFilesAtomically(const std::vector<fileWrite::Output>& outputs);

}  // namespace tiled
