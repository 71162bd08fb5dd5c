/*
 * Steps frame time; an infinite delta also counts as 0, yet the frame is counted.
 */
#include "engine/clock.h"

#include <cmath>

namespace engine {

void Clock::advance(double delta_seconds) {
    if (!(delta_seconds > 0.0) || !std::isfinite(delta_seconds)) delta_seconds = 0.0;
    delta_ = delta_seconds;
    now_ += delta_seconds;
    ++frames_;
}

}  // namespace engine
