/*
 * Converts between colour values and HTML colour text, and offers tolerance comparison and
 * blending. Parsing splits on the first character: text starting with "#" is read as hex digits,
 * and anything else is looked up in the name table. Writing produces the eight-digit form, which
 * the parser accepts back.
 */
#include "engine/color.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/text.h"

namespace engine {
namespace {

// Names must be stored in lower case, because the lookup lowers the input and then compares
// exactly.
struct NamedColor {
    std::string_view name;
    Color color;
};

// The names the HTML colour texts of stories and templates may use.
constexpr std::array<NamedColor, 23> kNamedColors{{
    {"red", Color::from_bytes(255, 0, 0)},
    {"cyan", Color::from_bytes(0, 255, 255)},
    {"blue", Color::from_bytes(0, 0, 255)},
    {"darkblue", Color::from_bytes(0, 0, 160)},
    {"lightblue", Color::from_bytes(173, 216, 230)},
    {"purple", Color::from_bytes(128, 0, 128)},
    {"yellow", Color::from_bytes(255, 255, 0)},
    {"lime", Color::from_bytes(0, 255, 0)},
    {"fuchsia", Color::from_bytes(255, 0, 255)},
    {"white", Color::from_bytes(255, 255, 255)},
    {"silver", Color::from_bytes(192, 192, 192)},
    {"grey", Color::from_bytes(128, 128, 128)},
    {"gray", Color::from_bytes(128, 128, 128)},
    {"black", Color::from_bytes(0, 0, 0)},
    {"orange", Color::from_bytes(255, 165, 0)},
    {"brown", Color::from_bytes(165, 42, 42)},
    {"maroon", Color::from_bytes(128, 0, 0)},
    {"green", Color::from_bytes(0, 128, 0)},
    {"olive", Color::from_bytes(128, 128, 0)},
    {"navy", Color::from_bytes(0, 0, 128)},
    {"teal", Color::from_bytes(0, 128, 128)},
    {"aqua", Color::from_bytes(0, 255, 255)},
    {"magenta", Color::from_bytes(255, 0, 255)},
}};

// Returns -1 for a character that is not a hex digit, which the parser turns into failure.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Each channel is judged separately, alpha included, and a difference equal to the tolerance still
// passes.
bool approx_equal(Color x, Color y, float tolerance) {
    return std::abs(x.r - y.r) <= tolerance && std::abs(x.g - y.g) <= tolerance && std::abs(x.b - y.b) <= tolerance &&
           std::abs(x.a - y.a) <= tolerance;
}

Color lerp(Color x, Color y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

std::optional<Color> parse_html_color(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() != '#') {
        std::string lower = base::to_lower_ascii(text);
        for (const NamedColor& named : kNamedColors)
            if (named.name == lower) return named.color;
        return std::nullopt;
    }
    std::string_view digits = text.substr(1);
    std::array<int, 8> values{};
    // Stops at eight digits to stay inside the array; longer text is then refused by its length in
    // the switch below.
    for (size_t i = 0; i < digits.size() && i < values.size(); ++i) {
        values[i] = hex_value(digits[i]);
        if (values[i] < 0) return std::nullopt;
    }
    // Multiplying by 17 repeats a digit: 8 becomes 136, which is hex 88, and F becomes 255.
    auto doubled = [&](size_t i) { return static_cast<std::uint8_t>(values[i] * 17); };
    // Joins two digits, high one first: "A5" gives 10 * 16 + 5 = 165.
    auto pair = [&](size_t i) { return static_cast<std::uint8_t>(values[i] * 16 + values[i + 1]); };
    // The length alone selects the form, so a lone "#" ends in the default case.
    switch (digits.size()) {
    case 3: return Color::from_bytes(doubled(0), doubled(1), doubled(2));
    case 4: return Color::from_bytes(doubled(0), doubled(1), doubled(2), doubled(3));
    case 6: return Color::from_bytes(pair(0), pair(2), pair(4));
    case 8: return Color::from_bytes(pair(0), pair(2), pair(4), pair(6));
    default: return std::nullopt;
    }
}

std::string to_html_rgba(Color color) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "#";
    for (float channel : {color.r, color.g, color.b, color.a}) {
        // Clamping first keeps the byte within 0..255, so both table lookups below stay in range.
        // A channel of 0.5 gives 127.5, rounds to 128 and is written as "80".
        int byte = static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

}  // namespace engine
