// Writing a file whole or not at all: into a temporary file beside it, then renamed over it.
#pragma once

#include <string>

namespace tiled {

// Raises tiled::Refusal naming the file when it cannot be written; the old file is then kept.
void writeFileAtomically(const std::string& path, const std::string& content);

}  // namespace tiled
