// The two random sources of the game: uniform ints and floats, each from its own engine seeded
// once from the platform's random device. The programs never fix a seed.
#pragma once

// A uniform int in [min, max], both ends included. Needs min <= max.
int randomInt(int min, int max);

// A uniform float in [min, max). Needs min <= max.
float randomFloat(float min, float max);

// Restarts both engines from one seed, so that tests and benchmarks can replay a sequence of draws
// exactly. The programs never call it.
void reseedRandomEngines(unsigned seed);
