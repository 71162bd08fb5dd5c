/*
 * Keeps a requested playback time inside the clip, whether or not its length is known.
 */
#include "platform/video/video_player.h"

#include <cmath>

namespace platform {

double clamp_video_time(double seconds, double length) {
    if (!std::isfinite(seconds) || seconds < 0.0) return 0.0;
    if (length > 0.0 && seconds > length) return length;
    return seconds;
}

}  // namespace platform
