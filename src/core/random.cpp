#include "core/random.h"

#include <random>

namespace {

// Each engine is created, and seeded from the random device, on its first use.
std::mt19937& intEngine() {
    static std::random_device device;
    static std::mt19937 engine(device());
    return engine;
}

std::mt19937& floatEngine() {
    static std::random_device device;
    static std::mt19937 engine(device());
    return engine;
}

}  // namespace

std::mt19937& randomIntEngine() { return intEngine(); }

float randomFloat(float min, float max) {
    std::uniform_real_distribution<float> distribution(min, max);
    return distribution(floatEngine());
}

void reseedRandomEngines(unsigned seed) {
    intEngine().seed(seed);
    floatEngine().seed(seed);
}
