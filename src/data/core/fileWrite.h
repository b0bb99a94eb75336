// Writing files whole or not at all, for every program that writes one: each into a temporary file
// beside it, every write, the flush and the close checked, then renamed over it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fileWrite {

// What to do where the path is a symbolic link.
enum class AtLink {
    Replace,  // the link itself is replaced by the file; what it points to is left alone
    Follow,   // the file the link leads to is replaced, and the link kept
};

// What to do where a file is already at the path.
enum class IfThere {
    Replace,  // renamed over it
    Keep,     // left alone: the write fails with EEXIST, even where the file appears while writing
};

struct Output {
    std::string path;
    std::string content;
    AtLink atLink = AtLink::Replace;
    IfThere ifThere = IfThere::Replace;
};

// Why a file was not written: the path as given, the reason ("No space left on device") and its
// errno (0 for a target no file can take, see targetProblem).
struct Failure {
    std::string path;
    std::string reason;
    int error = 0;
};

// Why nothing may be written at `path` whatever its folder allows: an empty name, a folder, a
// device, a FIFO or a socket (renaming over one would put a file in its place); "" where none.
std::string targetProblem(const std::string& path);

// Writes every output into a temporary file created exclusively in its target's folder (never
// through a link planted there), with the mode of the file it replaces; only when all of them are
// written are they renamed over their targets, in order. On failure no temporary file is left, the
// targets not yet renamed keep their old files, and the first failure is returned. Temporary files
// that an earlier, killed run left for the same targets are removed first. A file grown past the
// process's file size limit fails as "File too large" where SIGXFSZ is ignored (see
// reportOversizedWrites).
std::optional<Failure> writeFiles(const std::vector<Output>& outputs);
std::optional<Failure> writeFile(const std::string& path, const std::string& content, AtLink atLink = AtLink::Replace,
                                 IfThere ifThere = IfThere::Replace);

// Makes a write past the file size limit (ulimit -f) fail with EFBIG, reported as any failed write,
// instead of ending the program with SIGXFSZ. Each program that writes files calls it at its start.
void reportOversizedWrites();

// The path with every symbolic link followed (the path itself where it is none, or cannot be
// resolved).
std::string followLinks(const std::string& path);

// The first of `inputs` that is the file at `path` (by identity, through links and other spellings),
// or nothing; a path that names no existing file is none of them.
std::optional<std::string> sameFileAs(const std::string& path, const std::vector<std::string>& inputs);

}  // namespace fileWrite
