// The hotspot template, built in code: the object tree every hotspot is
// cloned from - the root with its three components, the visible body (icon,
// its background and collider, the expanded title) and the popups part (top
// bar and one panel per kind) - with every reference of Generic_Hotspot
// pointed at the clone's own parts. Layout units are pixels; the body and the
// popups are scaled to world units under the root.
#pragma once

#include <string>

#include "engine/color.h"
#include "engine/world.h"

namespace hotspots {

struct HotspotTemplateValues {
    // Authored positions are multiplied by this (-m x, m y, m z).
    float distance_multiplier = 1.0f;
    float default_local_icon_scale_multiplier = 1.0f;
    engine::Color default_close_button_bg_color{0.2f, 0.2f, 0.2f, 1.0f};
    // Must hold "body" and one more character before the style's place: the
    // body tag is left open, and the hotspot's style attribute closes it.
    std::string html_prefix = "<html><body ";
    std::string html_sufix = "</body></html>";
    // World units per layout pixel: a 100 px icon is 0.25 units wide, a
    // readable size at the few-unit distances hotspots are placed at.
    float units_per_pixel = 0.0025f;
};

// Refuses (logged, returns false) values the set-up cannot work with.
bool validate_template_values(const HotspotTemplateValues& values);

engine::Template make_hotspot_template(HotspotTemplateValues values = {});

}  // namespace hotspots
