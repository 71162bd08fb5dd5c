/*
 * Turns a screen size and the canvas settings into pixels per unit, then divides the screen by
 * that scale to get the layout size. Each path of overlay_scale returns a finite value above zero,
 * so overlay_size divides without a check of its own.
 */
#include "engine/canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::overlay_scale(Vec2 screen_size) const {
    if (scale_mode == CanvasScaleMode::ConstantPixelSize)
        return std::isfinite(scale_factor) && scale_factor > 0.0f ? scale_factor : 1.0f;
    // Negating the whole test also sends NaN sizes to the fallback of 1.
    if (!(screen_size.x > 0.0f && screen_size.y > 0.0f && reference_resolution.x > 0.0f &&
          reference_resolution.y > 0.0f))
        return 1.0f;
    if (scale_mode == CanvasScaleMode::FitInsideScreen) {
        const float scale =
            std::min(screen_size.x / reference_resolution.x, screen_size.y / reference_resolution.y);
        return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
    }
    const float match = std::isfinite(match_width_or_height) ? std::clamp(match_width_or_height, 0.0f, 1.0f) : 0.0f;
    const float log_width = std::log2(screen_size.x / reference_resolution.x);
    const float log_height = std::log2(screen_size.y / reference_resolution.y);
    // With ratios 2 and 0.5 and a match of 0.5, the logs 1 and -1 blend to 0, giving scale 1.
    const float scale = std::exp2(log_width + (log_height - log_width) * match);
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

Vec2 Canvas::overlay_size(Vec2 screen_size) const {
    const float scale = overlay_scale(screen_size);
    return {std::max(screen_size.x, 0.0f) / scale, std::max(screen_size.y, 0.0f) / scale};
}

}  // namespace engine
