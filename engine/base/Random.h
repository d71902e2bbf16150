// The engine's one random source: seedable, so that the same seed and inputs give the same run.
#pragma once

#include <cstdint>

namespace eng {

// The seed a fresh engine starts from.
constexpr uint64_t kDefaultSeed = 5489;

void seedRandom(uint64_t seed);
// Uniform integer in the closed range [lo, hi].
int randomInt(int lo, int hi);
// Uniform real in the half-open range [lo, hi).
double randomReal(double lo, double hi);

}  // namespace eng
