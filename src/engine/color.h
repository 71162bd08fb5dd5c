// Color: RGBA in 32-bit floats (0..1), the named constants the components use,
// and the HTML colour-text parser of the hotspot and branding colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // From 0..255 channels.
    static constexpr Color from_bytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static constexpr Color gray() { return grey(); }
    static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color yellow() { return {1.0f, 0.92156863f, 0.015686275f, 1.0f}; }
    static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    friend constexpr bool operator==(Color x, Color y) = default;
};

bool approx_equal(Color x, Color y, float tolerance = 1e-4f);
// Per-channel interpolation, t clamped to [0, 1].
Color lerp(Color x, Color y, float t);

// Parses an HTML colour text:
//   "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits of either case; the
//   short forms double each digit; alpha defaults to FF), or one of the names
//   red, cyan, blue, darkblue, lightblue, purple, yellow, lime, fuchsia,
//   white, silver, grey, gray, black, orange, brown, maroon, green, olive,
//   navy, teal, aqua, magenta (any case).
// Failure (std::nullopt): empty text, any other length after "#", a non-hex
// digit, surrounding blanks, an unknown name, a name written with "#". The
// caller keeps its fallback colour on failure.
std::optional<Color> parse_html_color(std::string_view text);

// "#RRGGBBAA" in upper case, channels rounded to the nearest byte.
std::string to_html_rgba(Color color);

}  // namespace engine
