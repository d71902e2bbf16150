// The one test for a 4:3 screen (a tablet), which gets its own design resolution and, on a few
// screens, a second layout.
#pragma once

#include <cmath>

#include "engine/base/Types.h"

inline bool isFourByThree(eng::Size size) { return std::fabs(double(size.height / size.width) - 1.33) < 0.01; }
