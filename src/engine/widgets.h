// UI widget state components: text, image, raw image, toggle, slider, input
// field, scroll rect. They hold what the system's components set and read;
// drawing them is the renderer's job. Disabling a widget (set_enabled) hides it
// while its object stays active.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/resources.h"

namespace engine {

class Object;

enum class FontStyle { Normal, Bold, Italic, BoldItalic };

// Where a text's lines sit in its rect: vertical (upper, middle, lower) then
// horizontal (left, center, right).
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// A text label (used for both the legacy text and the text-renderer widget).
class Text : public Component {
public:
    UiRole ui_role() const override { return UiRole::Text; }
    std::string text;
    Color color = Color::white();
    FontHandle font;
    int font_size = 14;            // points; the height estimate scales with it
    float line_spacing = 1.0f;
    FontStyle font_style = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool word_wrap = true;         // break lines at the rect's width; false: lines run past it
    // For a label whose rect is fixed (a bar's title, a panel's text): the
    // text is drawn at the largest size from font_size down to
    // min_font_size, a point at a time, at which it fits its rect (wrapped
    // when word_wrap); below that it keeps min_font_size and may run past.
    // Off (the default): always font_size. Only the drawing shrinks; the
    // height estimate below does not.
    bool best_fit = false;
    int min_font_size = 10;

    // Estimated height in layout units that the text needs when wrapped to
    // `width` (0: no wrap): lines * font_size * 1.15 * line_spacing, with an
    // average glyph width of 0.5 * font_size. An empty text needs 0.
    float preferred_height(float width = 0.0f) const;
};

enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

// Pictures (images and raw images) stop a pointer where they are drawn, so
// nothing behind them takes it (ui_layout.h); `raycast_target` false lets it
// through, for marks drawn over the view such as the gaze reticle.
class Image : public Component {
public:
    UiRole ui_role() const override { return UiRole::Image; }
    SpriteHandle sprite;
    Color color = Color::white();
    bool raycast_target = true;
    FillMethod fill_method = FillMethod::Radial360;
    bool fill_clockwise = true;  // radial fills only; Horizontal fills from the left, Vertical from the bottom

    float fill_amount() const { return fill_amount_; }
    // Clamped to [0, 1]; not-a-number counts as 0.
    void set_fill_amount(float amount);

private:
    float fill_amount_ = 1.0f;
};

class RawImage : public Component {
public:
    UiRole ui_role() const override { return UiRole::RawImage; }
    TextureHandle texture;
    Color color = Color::white();
    bool raycast_target = true;  // see Image
};

// A change event: listeners run in the order added, over a snapshot.
template <typename T>
class ChangeEvent {
public:
    void add_listener(std::function<void(T)> listener) { listeners_.push_back(std::move(listener)); }
    void remove_all_listeners() { listeners_.clear(); }
    int listener_count() const { return static_cast<int>(listeners_.size()); }
    void invoke(T value) const {
        auto snapshot = listeners_;
        for (auto& listener : snapshot) listener(value);
    }

private:
    std::vector<std::function<void(T)>> listeners_;
};

class Toggle : public Component {
public:
    UiRole ui_role() const override { return UiRole::Toggle; }
    ChangeEvent<bool> on_value_changed;

    bool is_on() const { return is_on_; }
    // Fires on_value_changed when the value changes.
    void set_is_on(bool on);
    // Changes the value without firing the event.
    void set_without_notify(bool on) { is_on_ = on; }
    // A user click: flips the value (and fires).
    void toggle() { set_is_on(!is_on_); }

    // Shown only while the toggle is on (the check mark); may be empty.
    Weak<Object> graphic;

private:
    bool is_on_ = true;
};

class Slider : public Component {
public:
    UiRole ui_role() const override { return UiRole::Slider; }
    ChangeEvent<float> on_value_changed;

    float min_value() const { return min_; }
    float max_value() const { return max_; }
    // Sets the range and clamps the value into it (firing when it changes).
    void set_range(float min_value, float max_value);
    float value() const { return value_; }
    // Clamped to [min, max]; fires when the value changes.
    void set_value(float value);
    void set_value_without_notify(float value);
    // (value - min) / (max - min), 0 for an empty range.
    float normalized_value() const;

    // Drawn parts (either may be empty): the fill rect's right anchor and the
    // handle rect's two horizontal anchors follow normalized_value() (0 the
    // parent's left edge, 1 its right edge).
    Weak<Object> fill_rect;
    Weak<Object> handle_rect;

private:
    float min_ = 0.0f;
    float max_ = 1.0f;
    float value_ = 0.0f;
};

enum class ContentType { Standard, Password, Pin, Email };

class InputField : public Component {
public:
    UiRole ui_role() const override { return UiRole::InputField; }
    std::string text;
    ContentType content_type = ContentType::Standard;
    int character_limit = 0;  // 0: none
    bool interactable = true;  // false: shown greyed, the user cannot edit it

    // What the field shows: the text, or one '*' per character (UTF-8 code
    // point) for Password and Pin.
    std::string display_text() const;

    // Types into the field (the frame's Input::text_typed()): characters are
    // appended while the field holds fewer than character_limit code points;
    // '\b' erases the last code point; other control characters and
    // malformed UTF-8 are dropped. True when the text changed.
    bool type(std::string_view typed);

    // The label that shows display_text() in its own style (its own `text`
    // is not drawn while the field is enabled); may be empty.
    Weak<Text> text_component;
};

// Holds the scrolled content's object; scrolling itself is the renderer's. The
// scroll rect's own rect masks everything below its object.
class ScrollRect : public Component {
public:
    UiRole ui_role() const override { return UiRole::ScrollRect; }
    Weak<Object> content;
    float vertical_normalized_position = 1.0f;  // 1 = top
};

}  // namespace engine
