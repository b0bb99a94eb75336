#include "scratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace scratchFolder {
namespace {

fs::path created;

void removeCreated() {
    std::error_code ignored;
    if (!created.empty()) fs::remove_all(created, ignored);
}

}  // namespace

fs::path create(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("fuzz: cannot create the scratch folder");
        std::exit(1);
    }
    created = pattern;
    std::atexit(removeCreated);
    return created;
}

void require(bool holds, const char* message) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: property violated: %s\n", message);
    std::abort();
}

}  // namespace scratchFolder
