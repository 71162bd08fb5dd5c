// The per-frame alpha steps of a popup fade.
#include "hotspots/Fade_Elements.h"

// Steps the alpha of an image and a text by elapsed time while keeping the red, green and blue
// they had at the first step. Both directions capture those colours before changing a widget, and
// only once.
void Fade_Elements::capture_colors() {
    if (color_assigned == 1) return;
    if (engine::Image* image = image_to_fade.get()) image_color = image->color;
    if (engine::Text* text = text_to_fade.get()) text_color = text->color;
    color_assigned = 1;
}

void Fade_Elements::Fade_In(float delta_seconds) {
    capture_colors();
    // The alpha accumulates in the widget itself: at fade_speed 2 a frame of 0.25 s adds 0.5, and
    // the steps stop once the maximum is reached.
    if (engine::Image* image = image_to_fade.get(); image && image->color.a < max_alpha_value)
        image->color = image_color.with_alpha(image->color.a + delta_seconds * fade_speed);
    if (engine::Text* text = text_to_fade.get(); text && text->color.a < max_alpha_value)
        text->color = text_color.with_alpha(text->color.a + delta_seconds * fade_speed);
}

void Fade_Elements::Fade_Out(float delta_seconds) {
    capture_colors();
    if (engine::Image* image = image_to_fade.get(); image && image->color.a > 0.0f)
        image->color = image_color.with_alpha(image->color.a - delta_seconds * fade_speed);
    if (engine::Text* text = text_to_fade.get(); text && text->color.a > 0.0f)
        text->color = text_color.with_alpha(text->color.a - delta_seconds * fade_speed);
}
