#include "panorama.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace demo {

namespace {

// 5 x 7 dots per glyph, top row first; '#' is a dot.
struct Glyph {
    char c;
    std::array<const char*, 7> rows;
};

constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
};

const Glyph* glyph_of(char c) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

Rgb mix(Rgb a, Rgb b, double t) {
    auto lerp = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(x + (y - x) * std::clamp(t, 0.0, 1.0));
    };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

void put(platform::Texture& image, int x, int y, Rgb c) {
    // Rows are kept bottom-up; callers think top-down.
    image.set_pixel(x, image.height() - 1 - y, platform::Color32{c.r, c.g, c.b, 255});
}

}  // namespace

void fill_rect(platform::Texture& image, int x0, int y0, int x1, int y1, Rgb color) {
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(image.width(), x1);
    y1 = std::min(image.height(), y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) put(image, x, y, color);
}

void draw_text(platform::Texture& image, const std::string& text, int cx, int cy, int scale, Rgb color) {
    const int advance = 6 * scale;
    int x = cx - static_cast<int>(text.size()) * advance / 2;
    const int top = cy - 7 * scale / 2;
    for (char c : text) {
        if (const Glyph* g = glyph_of(c)) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[static_cast<std::size_t>(row)][col] == '#')
                        fill_rect(image, x + col * scale, top + row * scale, x + (col + 1) * scale,
                                  top + (row + 1) * scale, color);
        }
        x += advance;
    }
}

void draw_panorama(platform::Texture& image, const std::string& title, Rgb sky, Rgb floor, double marker) {
    const int w = image.width();
    const int h = image.height();
    const Rgb zenith = mix(sky, Rgb{0, 0, 40}, 0.6);
    for (int y = 0; y < h; ++y) {
        double t = static_cast<double>(y) / h;
        Rgb c = y < h / 2 ? mix(zenith, sky, t * 2.0) : mix(floor, Rgb{20, 20, 20}, (t - 0.5) * 2.0);
        for (int x = 0; x < w; ++x) put(image, x, y, c);
    }
    const Rgb line{235, 235, 235};
    for (int k = 0; k < 12; ++k) fill_rect(image, k * w / 12 - 1, 0, k * w / 12 + 2, h, line);  // every 30 degrees
    for (int k = 1; k < 12; ++k) fill_rect(image, 0, k * h / 12 - 1, w, k * h / 12 + 1, line);  // every 15 degrees
    fill_rect(image, 0, h / 2 - 3, w, h / 2 + 3, Rgb{255, 220, 0});                             // the horizon
    const int scale = std::max(2, h / 64);
    const char* points[] = {"N", "E", "S", "W"};
    for (int k = 0; k < 4; ++k)
        draw_text(image, points[k], k * w / 4 + w / 8, h / 2 - 10 * scale, 2 * scale, Rgb{255, 255, 255});
    // The title under each point, small enough to fit between two of them.
    const int title_scale =
        std::max(1, std::min(scale, w / 4 / (6 * std::max<int>(1, static_cast<int>(title.size())) + 6)));
    for (int k = 0; k < 4; ++k)
        draw_text(image, title, k * w / 4 + w / 8, h / 2 + 8 * scale, title_scale, Rgb{255, 255, 255});
    if (marker >= 0.0) {
        int x = static_cast<int>(marker * w) % w;
        fill_rect(image, x - 2 * scale, h / 4, x + 2 * scale, 3 * h / 4, Rgb{255, 40, 40});
    }
}

}  // namespace demo
