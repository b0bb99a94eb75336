#include "tiled/fileWrite.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/toolOutput.h"
#include "tiled/diagnostics.h"

namespace fs = std::filesystem;

namespace tiled {

void writeFileAtomically(const std::string& path, const std::string& content) {
    const fs::path target(path);
    const fs::path temporary =
        target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(getpid()));
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out) {
            const int reason = errno;
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw Refusal(SourcePos{path, 0, 0}, "cannot write this file: " + systemReason(reason));
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        throw Refusal(SourcePos{path, 0, 0}, "cannot write this file: " + error.message());
    }
}

}  // namespace tiled
