// The two random sources of the game: uniform ints and floats, each from its own engine seeded
// once from the platform's random device. There is deliberately no way to fix a seed.
#pragma once

// A uniform int in [min, max], both ends included. Needs min <= max.
int randomInt(int min, int max);

// A uniform float in [min, max). Needs min <= max.
float randomFloat(float min, float max);
