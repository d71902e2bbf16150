// The one random source behind every uniform helper.
#include "engine/base/Random.h"

#include <cmath>
#include <random>
#include <utility>

namespace eng {
namespace {
std::mt19937_64& source() {
    static std::mt19937_64 engine;
    return engine;
}
}  // namespace

void seedRandom(uint64_t seed) { source().seed(seed); }

int randomInt(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    return std::uniform_int_distribution<int>(lo, hi)(source());
}

double randomReal(double lo, double hi) {
    if (!(lo < hi)) return lo;
    // 53 random bits give a fraction in [0, 1); rounding of the product could still reach hi.
    double fraction = static_cast<double>(source()() >> 11) * 0x1.0p-53;
    double r = lo + (hi - lo) * fraction;
    return r < hi ? r : std::nextafter(hi, lo);
}

}  // namespace eng
