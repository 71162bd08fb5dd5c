#include "engine/widgets.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Layout constants of the height estimate: a line is 1.15 em high and an
// average glyph 0.5 em wide, close enough for the system's scroll sizing.
constexpr float kLineHeightEm = 1.15f;
constexpr float kGlyphWidthEm = 0.5f;

int utf8_length(const std::string& text) {
    int count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

float Text::preferred_height(float width) const {
    if (text.empty()) return 0.0f;
    const float em = static_cast<float>(std::max(font_size, 0));
    const float glyph = em * kGlyphWidthEm;
    int lines = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        int glyphs = utf8_length(text.substr(start, end - start));
        if (width > 0.0f && glyph > 0.0f) {
            int per_line = std::max(1, static_cast<int>(width / glyph));
            lines += std::max(1, (glyphs + per_line - 1) / per_line);
        } else {
            lines += 1;
        }
        start = end + 1;
    }
    return static_cast<float>(lines) * em * kLineHeightEm * line_spacing;
}

void Image::set_fill_amount(float amount) {
    if (std::isnan(amount)) amount = 0.0f;
    fill_amount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Toggle::set_is_on(bool on) {
    if (is_on_ == on) return;
    is_on_ = on;
    on_value_changed.invoke(on);
}

void Slider::set_range(float min_value, float max_value) {
    min_ = min_value;
    max_ = std::max(min_value, max_value);
    set_value(value_);
}

void Slider::set_value(float value) {
    float before = value_;
    set_value_without_notify(value);
    if (value_ != before) on_value_changed.invoke(value_);
}

void Slider::set_value_without_notify(float value) {
    if (std::isnan(value)) value = min_;
    value_ = std::clamp(value, min_, max_);
}

float Slider::normalized_value() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

std::string InputField::display_text() const {
    if (content_type != ContentType::Password && content_type != ContentType::Pin) return text;
    return std::string(static_cast<size_t>(utf8_length(text)), '*');
}

}  // namespace engine
