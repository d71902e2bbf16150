// Times of the virtual clock, in seconds.
#pragma once

namespace eng {

// Seconds within which two times count as equal, so that an interval of 0.5 s stepped at 1/60 s ends
// on the 30th step.
inline constexpr double kTimeTolerance = 1e-6;

}  // namespace eng
