#include "toolWorld.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>


#include "scratchFolder.h"

namespace fs = std::filesystem;

namespace toolWorld {
namespace {

fs::path scratchRoot;

}  // namespace

void enter() {
    SetTraceLogLevel(LOG_NONE);
    scratchRoot = scratchFolder::create("cairnholt-toolfuzz");
    const fs::path source(CAIRNHOLT_SOURCE_DIR);
    std::error_code error;
    fs::copy(source / "tests/fixtures/tiled", scratchRoot, fs::copy_options::recursive, error);
    if (!error) fs::copy(source / "tests/fixtures/check", scratchRoot / "check", fs::copy_options::recursive, error);
    if (!error) fs::create_directory_symlink(source / "assets", scratchRoot / "assets", error);
    if (error) {
        std::fprintf(stderr, "fuzz: cannot set up the scratch folder: %s\n", error.message().c_str());
        std::exit(1);
    }
    fs::current_path(scratchRoot);
}

void writeInput(const std::string& relativePath, const uint8_t* data, std::size_t size) {
    std::ofstream file(scratchRoot / relativePath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void clear(const std::string& relativePath) {
    std::error_code ignored;
    fs::remove_all(scratchRoot / relativePath, ignored);
}

void require(bool holds, const char* message) { scratchFolder::require(holds, message); }

}  // namespace toolWorld
