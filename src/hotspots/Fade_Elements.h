// Fade_Elements: one image and/or text whose alpha a popup fade steps once per
// frame. Plain record filled on the template; the steps do not clamp, so the
// last step may pass the maximum or go below 0.
#pragma once

#include <string>

#include "engine/color.h"
#include "engine/weak.h"
#include "engine/widgets.h"

struct Fade_Elements {
    std::string name;                           // Inject_Data sets max_alpha_value by it
    engine::Weak<engine::Image> image_to_fade;  // may be empty
    engine::Weak<engine::Text> text_to_fade;    // may be empty
    float min_alpha_value = 0.0f;
    float max_alpha_value = 1.0f;
    engine::Color image_color;  // captured at the first step
    engine::Color text_color;   // captured at the first step
    int color_assigned = 0;     // 1 once the colours are captured
    float fade_speed = 1.0f;    // alpha per second

    // One frame's step of `delta_seconds` towards max_alpha_value / towards 0.
    void Fade_In(float delta_seconds);
    void Fade_Out(float delta_seconds);

private:
    void capture_colors();
};
