/*
 * Keeps widget state within its rules: how typing edits a field, how tall wrapped text is
 * estimated to be, and how fill, toggle and slider values are limited and announced. Lengths are
 * counted in UTF-8 code points throughout. Toggle and slider store a new value before invoking
 * listeners, so a listener that reads the widget sees it.
 */
#include "engine/widgets.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Layout constants of the height estimate: a line is 1.15 em high and an
// average glyph 0.5 em wide, close enough for the system's scroll sizing.
constexpr float kLineHeightEm = 1.15f;
constexpr float kGlyphWidthEm = 0.5f;

// Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte letter counts as 1.
int utf8_length(const std::string& text) {
    int count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// The length of the well-formed UTF-8 sequence at `at` (no overlongs, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second byte rejects overlong forms after E0 and F0, surrogates after ED,
        // and values above U+10FFFF after F4.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before any following byte is read; a sequence cut off at the end counts as
    // malformed.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

bool InputField::type(std::string_view typed) {
    bool changed = false;
    int length = utf8_length(text);
    for (std::size_t at = 0; at < typed.size();) {
        const unsigned char c = static_cast<unsigned char>(typed[at]);
        if (c == '\b') {
            if (!text.empty()) {
                // Steps back over continuation bytes to the lead byte, so a whole code point is
                // erased.
                std::size_t cut = text.size() - 1;
                while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
                text.erase(cut);
                --length;
                changed = true;
            }
            ++at;
            continue;
        }
        const std::size_t sequence = utf8_sequence(typed, at);
        if (sequence == 0) {  // a stray byte: skip it alone
            ++at;
            continue;
        }
        const bool control = c < 0x20 || c == 0x7F;
        if (!control && (character_limit <= 0 || length < character_limit)) {
            text.append(typed.substr(at, sequence));
            ++length;
            changed = true;
        }
        // Moves on even when the limit refused the character, so a later backspace in the same
        // input still takes effect.
        at += sequence;
    }
    return changed;
}

float Text::preferred_height(float width) const {
    if (text.empty()) return 0.0f;
    const float em = static_cast<float>(std::max(font_size, 0));
    const float glyph = em * kGlyphWidthEm;
    int lines = 0;
    size_t start = 0;
    // Including the end position makes a trailing newline add an empty line: "a\n" counts as 2
    // lines.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        int glyphs = utf8_length(text.substr(start, end - start));
        if (width > 0.0f && glyph > 0.0f) {
            // At font size 14 a glyph is 7 wide, so width 70 fits 10 per line and 25 glyphs take 3
            // lines. The minimum of 1 avoids dividing by zero when the width is below one glyph.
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
    // Keeps max from falling below min, which std::clamp requires: a range of 5 to 2 becomes 5 to
    // 5.
    max_ = std::max(min_value, max_value);
    set_value(value_);
}

void Slider::set_value(float value) {
    float before = value_;
    set_value_without_notify(value);
    // Compared after clamping, so pushing a slider beyond the end it already sits at fires
    // nothing.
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
