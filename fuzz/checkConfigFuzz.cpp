// Fuzz target: arbitrary bytes as a dungeon configuration, checked and sampled by cairnholt_check.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "check/checker.h"
#include "check/configCheck.h"
#include "check/sampler.h"
#include "toolWorld.h"

namespace {

constexpr const char* kInputPath = "input.json";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    toolWorld::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    toolWorld::writeInput(kInputPath, data, size);
    const ConfigReport report = checkConfiguration(kInputPath);
    std::ostringstream text;
    printReport(report, text);
    toolWorld::require(report.exitStatus() != 0 || report.count(Severity::Error) == 0,
                       "a configuration with an error does not pass");
    const Sample sample = sampleDungeons(kInputPath, 2, 7);
    toolWorld::require(!sample.failure.empty() || sample.dungeons.size() == 2,
                       "a sample either fails or builds every dungeon");
    return 0;
}
