/*
 * Turns fed input into per-frame state in two stages: the feeding calls only append to queues, and
 * begin_frame empties those queues into the state that the query methods read. Down, up, delta and
 * drag values last one frame, while held flags, the mouse position and the touch count carry over
 * from frame to frame. A query made between a feed and the next begin_frame therefore still sees
 * the old state.
 */
#include "engine/input.h"

#include <algorithm>

namespace engine {
namespace {

int index_of(Key key) { return static_cast<int>(key); }
int index_of(MouseButton button) { return static_cast<int>(button); }

}  // namespace

// The range test comes first, so Key::Count or a larger value cast to Key reads as false instead
// of indexing past the array.
bool Input::key(Key key) const { return key < Key::Count && held_[index_of(key)]; }
bool Input::key_down(Key key) const { return key < Key::Count && down_[index_of(key)]; }
bool Input::key_up(Key key) const { return key < Key::Count && up_[index_of(key)]; }
bool Input::any_key_down() const { return std::any_of(down_.begin(), down_.end(), [](bool b) { return b; }); }
bool Input::mouse_button(MouseButton button) const { return mouse_held_[index_of(button)]; }
bool Input::mouse_button_down(MouseButton button) const { return mouse_down_[index_of(button)]; }
bool Input::mouse_button_up(MouseButton button) const { return mouse_up_[index_of(button)]; }

void Input::press_key(Key key) {
    // Dropping out-of-range keys here is what lets begin_frame index the key arrays by code
    // without a check of its own.
    if (key < Key::Count) queued_.push_back({EventKind::KeyDown, static_cast<std::uint8_t>(key)});
}
void Input::release_key(Key key) {
    if (key < Key::Count) queued_.push_back({EventKind::KeyUp, static_cast<std::uint8_t>(key)});
}
void Input::press_mouse(MouseButton button) {
    queued_.push_back({EventKind::MouseDown, static_cast<std::uint8_t>(button)});
}
void Input::release_mouse(MouseButton button) {
    queued_.push_back({EventKind::MouseUp, static_cast<std::uint8_t>(button)});
}
void Input::move_mouse_to(Vec2 screen_position) { queued_.push_back({EventKind::MouseMove, 0, screen_position}); }
void Input::set_touch_count(int fingers) { queued_.push_back({EventKind::Touches, 0, {}, std::max(0, fingers)}); }

void Input::type_text(std::string_view utf8) {
    // Bounded: a frame's worth of typing is short; a flood is cut, not stored.
    constexpr std::size_t kMaxQueuedText = 64 * 1024;
    // A text that would pass the limit is dropped whole, never split inside a character: with
    // 65530 bytes queued, 6 more still fit and 7 are refused.
    if (queued_text_.size() + utf8.size() > kMaxQueuedText) return;
    queued_text_.append(utf8);
}

void Input::tap_key(Key key) {
    press_key(key);
    release_key(key);
}

void Input::click_mouse(Vec2 screen_position, MouseButton button) {
    // Queued before the press, so the jump to the position adds nothing to this button's drag
    // delta unless the button was already held.
    move_mouse_to(screen_position);
    press_mouse(button);
    release_mouse(button);
}

Vec2 Input::mouse_drag_delta(MouseButton button) const {
    const auto index = static_cast<std::size_t>(button);
    return index < mouse_drag_delta_.size() ? mouse_drag_delta_[index] : Vec2::zero();
}

// A release that arrives later finds the key not held and so sets no up flag. Queued events stay,
// so a press still waiting counts as a new one.
void Input::end_key_presses() { held_.fill(false); }

void Input::begin_frame() {
    down_.fill(false);
    up_.fill(false);
    mouse_down_.fill(false);
    mouse_up_.fill(false);
    mouse_delta_ = Vec2::zero();
    mouse_drag_delta_.fill(Vec2::zero());
    std::vector<Event> events = std::move(queued_);
    queued_.clear();
    text_typed_ = std::move(queued_text_);
    // A moved-from string is valid but its contents are unspecified, so it is emptied before new
    // text is appended.
    queued_text_.clear();
    for (const Event& event : events) {
        switch (event.kind) {
        case EventKind::KeyDown:
            // Only a change from released to held counts, so a repeated press without a release
            // gives no second down.
            if (!held_[event.code]) down_[event.code] = true;
            held_[event.code] = true;
            break;
        case EventKind::KeyUp:
            if (held_[event.code]) up_[event.code] = true;
            held_[event.code] = false;
            break;
        case EventKind::MouseDown:
            if (event.code < kButtons) {
                if (!mouse_held_[event.code]) mouse_down_[event.code] = true;
                mouse_held_[event.code] = true;
            }
            break;
        case EventKind::MouseUp:
            if (event.code < kButtons) {
                if (mouse_held_[event.code]) mouse_up_[event.code] = true;
                mouse_held_[event.code] = false;
            }
            break;
        case EventKind::MouseMove: {
            // From (10, 10), a move to (15, 10), a left press and a move to (25, 10) give a mouse
            // delta of (15, 0) but a left drag of (10, 0).
            const Vec2 moved = event.position - mouse_position_;
            mouse_delta_ += moved;
            for (int b = 0; b < kButtons; ++b)
                if (mouse_held_[b]) mouse_drag_delta_[b] += moved;
            mouse_position_ = event.position;
            break;
        }
        case EventKind::Touches:
            touch_count_ = event.count;
            break;
        }
    }
}

}  // namespace engine
