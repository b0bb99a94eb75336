// Two broken sheets and a good one decoded at once on several threads, built with ThreadSanitizer:
// the sheets' decoder must hold nothing that two threads write (stb_image's failure reason above
// all, which raylib's own copy keeps once for the whole process). Exits non-zero when a decode goes
// wrong; ThreadSanitizer fails the run by itself on a race.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/pngBytes.h"
#include "tilemap/imageDecode.h"

namespace {

struct Sheet {
    const char* what;
    std::string bytes;
    bool decodes;
    std::string reason;  // why it fails, as one thread alone sees it
};

}  // namespace

int main() {
    const std::string good = pngBytes(4, 3, 6, 8);
    // Both fail deep in the decoder, each with its own reason: a cut image stream and a zero width.
    std::string cut = good.substr(0, good.size() - 24);
    std::string zeroWide = good;
    zeroWide[16 + 3] = 0;
    std::vector<Sheet> sheets = {{"cut", cut, false, ""}, {"zero wide", zeroWide, false, ""}, {"good", good, true, ""}};
    for (Sheet& sheet : sheets) {
        decodeSheetPixels(".png", reinterpret_cast<const unsigned char*>(sheet.bytes.data()), sheet.bytes.size());
        sheet.reason = decodeFailure();
    }
    if (sheets[0].reason.empty() || sheets[1].reason.empty() || sheets[0].reason == sheets[1].reason) {
        std::fprintf(stderr, "the broken sheets should fail for two reasons: \"%s\", \"%s\"\n",
                     sheets[0].reason.c_str(), sheets[1].reason.c_str());
        return 1;
    }

    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Every thread starts at once, so that the decodes overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                const Sheet& sheet = sheets[static_cast<std::size_t>(t + round) % sheets.size()];
                const auto* bytes = reinterpret_cast<const unsigned char*>(sheet.bytes.data());
                const Pixels pixels = decodeSheetPixels(".png", bytes, sheet.bytes.size());
                const bool decoded = pixels.width == 4 && pixels.height == 3 && pixels.rgba.size() == 4 * 3 * 4;
                if (decoded != sheet.decodes) {
                    std::fprintf(stderr, "the %s sheet %s\n", sheet.what, decoded ? "decoded" : "did not decode");
                    wrong.fetch_add(1);
                }
                // Each thread's reason is its own sheet's, not the latest of any thread.
                if (const std::string reason = decodeFailure(); reason != sheet.reason) {
                    std::fprintf(stderr, "the %s sheet failed for \"%s\", not \"%s\"\n", sheet.what, reason.c_str(),
                                 sheet.reason.c_str());
                    wrong.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    if (wrong.load() != 0) return 1;
    std::printf("%d threads decoded two broken sheets and a good one %d times each\n", kThreads, kRounds);
    return 0;
}
