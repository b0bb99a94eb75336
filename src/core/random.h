// The two random sources of the game: uniform ints and floats, each from its own engine seeded
// once from the platform's random device. The programs never fix a seed.
#pragma once

#include <random>

// The engine of randomInt. A loop of many draws may take it once and draw through
// randomIntFrom, which gives what randomInt gives.
std::mt19937& randomIntEngine();

// A uniform int in [min, max], both ends included, from `engine`. Needs min <= max.
inline int randomIntFrom(std::mt19937& engine, int min, int max) {
    std::uniform_int_distribution<int> distribution(min, max);
    return distribution(engine);
}

// A uniform int in [min, max], both ends included. Needs min <= max.
inline int randomInt(int min, int max) { return randomIntFrom(randomIntEngine(), min, max); }

// A uniform float in [min, max). Needs min <= max.
float randomFloat(float min, float max);

// Restarts both engines from one seed, so that tests and benchmarks can replay a sequence of draws
// exactly. The programs never call it.
void reseedRandomEngines(unsigned seed);
