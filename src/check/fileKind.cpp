#include "check/fileKind.h"

#include <cerrno>

#include "core/dataFile.h"
#include "dungeon/layout.h"
#include "tilemap/mapFile.h"

namespace {

// The checker's words for a problem: what the path is, or why it cannot be read.
std::string reasonOf(const dataFile::Problem& problem) {
    if (problem.kind == dataFile::Problem::Kind::System) {
        if (problem.error == ENOENT || problem.error == ENOTDIR) return "does not exist";
        return "cannot be read: " + problem.reason;
    }
    return problem.reason;  // "is a directory", "is a FIFO", or the length past the limit
}

}  // namespace

std::optional<std::string> unreadableFileReason(const std::string& path) {
    if (const std::optional<dataFile::Problem> problem = dataFile::problem(path)) return reasonOf(*problem);
    return std::nullopt;
}

std::optional<std::string> readRegularFile(const std::string& path, std::string& text, std::size_t maxBytes,
                                           std::string_view holder, bool* tooLong) {
    if (const std::optional<dataFile::Problem> problem = dataFile::readAll(path, text, maxBytes, holder)) {
        if (tooLong != nullptr) *tooLong = problem->kind == dataFile::Problem::Kind::TooLong;
        return reasonOf(*problem);
    }
    return std::nullopt;
}

SourceDocument readDataDocument(const std::string& path, std::size_t maxBytes, std::string_view holder) {
    std::string text;
    bool tooLong = false;
    if (std::optional<std::string> problem = readRegularFile(path, text, maxBytes, holder, &tooLong)) {
        SourceDocument document;
        document.path = path;
        document.openProblem = std::move(problem);
        document.tooLong = tooLong;
        return document;
    }
    return SourceDocument::fromText(path, std::move(text));
}

SourceDocument readRoomDocument(const std::string& path) {
    return readDataDocument(path, mapFile::kMaxRoomFileBytes, "a room file");
}

SourceDocument readConfigurationDocument(const std::string& path) {
    return readDataDocument(path, kMaxConfigurationBytes, "a configuration");
}
