#include "check/sheetProbe.h"

#include <cstdint>
#include <optional>

#include "check/fileKind.h"
#include "tilemap/imageDecode.h"
#include "tilemap/sheetStore.h"

const SheetSize& SheetProbe::probe(const std::string& path) {
    if (const auto known = sizes.find(path); known != sizes.end()) return known->second;
    SheetSize size;
    // Only a regular file is handed to the image decoder, which would block on a FIFO.
    if (std::optional<std::string> problem = unreadableFileReason(path)) {
        size.problem = *problem;
        return sizes.emplace(path, size).first->second;
    }
    // Read as the loader reads sheets, within its budgets.
    std::string refusal;
    std::uint64_t unlimited = UINT64_MAX;
    const Pixels pixels = loadSheetPixels(path, SheetLimits{kMaxSheetFileBytes, kMaxSheetPixels}, refusal, unlimited);
    size.readable = !pixels.empty();
    // A refusal names the path first; the finding names it already.
    if (refusal.rfind(path + " ", 0) == 0) refusal.erase(0, path.size() + 1);
    if (!size.readable) size.problem = refusal.empty() ? "is no image the loader can decode" : refusal;
    size.width = pixels.width;
    size.height = pixels.height;
    return sizes.emplace(path, size).first->second;
}

std::vector<std::string> SheetProbe::paths() const {
    std::vector<std::string> probed;
    probed.reserve(sizes.size());
    for (const auto& [path, size] : sizes) probed.push_back(path);
    return probed;
}
