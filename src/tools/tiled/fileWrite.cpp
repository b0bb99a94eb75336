/*
 * Turns the failure the core writer returns into a thrown NotWritten, a single file going through
 * as a batch of one.
 */
#include "tiled/fileWrite.h"

#include <optional>

namespace tiled {

void writeFilesAtomically(const std::vector<fileWrite::Output>& outputs) {
    // An empty result means success, so nothing is thrown.
    if (const std::optional<fileWrite::Failure> failure = fileWrite::writeFiles(outputs))
        throw NotWritten(SourcePos{failure->path, 0, 0}, "cannot write this file: " + failure->reason);
}

void writeFileAtomically(const std::string& path, const std::string& content, AtLink atLink) {
    writeFilesAtomically({fileWrite::Output{path, content, atLink}});
}

}  // namespace tiled
