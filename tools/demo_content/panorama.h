// Procedural equirectangular pictures for the demo story: a sky above the
// horizon, a floor below, a grid every 30 degrees of longitude and 15 of
// latitude, the compass points and a title in large block letters, so the
// orientation is obvious on the sphere. Also the navigation map image.
#pragma once

#include <cstdint>
#include <string>

#include "platform/image/texture.h"

namespace demo {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// Block letters (A-Z, 0-9, space, "-"), `scale` pixels per dot, centred on (cx, cy).
void draw_text(platform::Texture& image, const std::string& text, int cx, int cy, int scale, Rgb color);
void fill_rect(platform::Texture& image, int x0, int y0, int x1, int y1, Rgb color);

// Fills `image` (2:1) with the panorama of a scene titled `title`; `sky` and
// `floor` tint it; `marker` (0..1 of the width, or negative for none) draws a
// bright bar at that longitude (the demo video moves it).
void draw_panorama(platform::Texture& image, const std::string& title, Rgb sky, Rgb floor, double marker = -1.0);

}  // namespace demo
