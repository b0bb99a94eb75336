// Fuzz target: arbitrary bytes as a sheet file of every format the game reads. Whatever decodes
// holds exactly width x height RGBA pixels; nothing reads outside the bytes (the sanitizers say).
// As the loader does, a sheet whose header declares too many pixels is not decoded: here a million,
// fewer than a sheet may hold, so that a run of QOI's ends does not fill one for every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tilemap/imageDecode.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const auto declared = declaredPixels(bytes); declared && *declared > kMaxPixels) return 0;
    for (const char* extension : {".png", ".bmp", ".gif", ".qoi", ".dds"}) {
        const Pixels pixels = decodeSheetPixels(extension, data, size);
        if (pixels.empty()) continue;
        if (pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4 ||
            static_cast<std::uint64_t>(pixels.width) * pixels.height > kMaxPixels) {
            std::fprintf(stderr, "sheetDecodeFuzz: %s decoded to %d x %d in %zu bytes\n", extension, pixels.width,
                         pixels.height, pixels.rgba.size());
            std::abort();
        }
    }
    return 0;
}
