#include "core/random.h"

#include <random>

int randomInt(int min, int max) {
    static std::random_device device;
    static std::mt19937 engine(device());
    std::uniform_int_distribution<int> distribution(min, max);
    return distribution(engine);
}

float randomFloat(float min, float max) {
    static std::random_device device;
    static std::mt19937 engine(device());
    std::uniform_real_distribution<float> distribution(min, max);
    return distribution(engine);
}
