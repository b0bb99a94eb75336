// Writing a file whole or not at all: into a temporary file beside it, then renamed over it.
#pragma once

#include <string>

namespace tiled {

// What to do where the path is a symbolic link.
enum class AtLink {
    Replace,  // the link itself is replaced by the file; what it points to is left alone
    Follow,   // the file the link leads to is replaced, and the link kept
};

// Writes `content` to path: into a temporary file created exclusively in the target's folder (never
// through a link planted there), with the mode of the file it replaces, then renamed over it.
// Temporary files that an earlier, killed run left for the same target are removed first. Raises
// tiled::Refusal naming the file when it cannot be written; the old file is then kept.
void writeFileAtomically(const std::string& path, const std::string& content, AtLink atLink = AtLink::Replace);

// The path with every symbolic link followed (the path itself where it is none, or cannot be
// resolved).
std::string followLinks(const std::string& path);

}  // namespace tiled
