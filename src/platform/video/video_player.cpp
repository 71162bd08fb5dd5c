/*
 * Sizes the buffer of a picture in either pixel layout and clamps requested times; unusable input
 * gives 0 in both.
 */
#include "platform/video/video_player.h"

#include <cmath>

namespace platform {

std::size_t video_frame_bytes(VideoPixels format, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    if (format == VideoPixels::Rgba8) return w * h * 4;
    // Chroma sides round up: 5 x 3 gives 15 + 2 * 3 * 2 = 27 bytes.
    return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

double clamp_video_time(double seconds, double length) {
    if (!std::isfinite(seconds) || seconds < 0.0) return 0.0;
    if (length > 0.0 && seconds > length) return length;
    return seconds;
}

}  // namespace platform
