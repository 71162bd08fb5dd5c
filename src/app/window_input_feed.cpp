/*
 * Replays one pump's window events into the engine's input, in their order. Key and button events
 * first pass through two translators that map the window's enums to the engine's, while text and
 * touch counts go through as they are. It keeps no state of its own, so what is held down between
 * frames lives in the input it feeds.
 */
#include "app/window_input_feed.h"

#include <string_view>

namespace app {

namespace {

engine::Key engine_key(platform::WindowKey key) {
    using W = platform::WindowKey;
    using E = engine::Key;
    // Letters map by their offset from A: W::C is 2 past W::A and so becomes E::A + 2. This needs
    // both enums to list the letters consecutively and in the same order; the digits below need
    // the same.
    if (key >= W::A && key <= W::Z)
        return static_cast<E>(static_cast<int>(E::A) + (static_cast<int>(key) - static_cast<int>(W::A)));
    if (key >= W::Digit0 && key <= W::Digit9)
        return static_cast<E>(static_cast<int>(E::Alpha0) + (static_cast<int>(key) - static_cast<int>(W::Digit0)));
    switch (key) {
        case W::Tab: return E::Tab;
        case W::Return: return E::Return;
        case W::KeypadEnter: return E::KeypadEnter;
        case W::Escape: return E::Escape;
        case W::Space: return E::Space;
        case W::Backspace: return E::Backspace;
        case W::Delete: return E::Delete;
        case W::UpArrow: return E::UpArrow;
        case W::DownArrow: return E::DownArrow;
        case W::LeftArrow: return E::LeftArrow;
        case W::RightArrow: return E::RightArrow;
        case W::LeftShift: return E::LeftShift;
        case W::RightShift: return E::RightShift;
        default: return E::Escape;  // the letters and digits returned above
    }
}

engine::MouseButton engine_button(platform::WindowButton button) {
    switch (button) {
        case platform::WindowButton::Right: return engine::MouseButton::Right;
        case platform::WindowButton::Middle: return engine::MouseButton::Middle;
        case platform::WindowButton::Left: break;
    }
    // Left breaks out of the switch to here, so a value outside the enum would also count as the
    // left button.
    return engine::MouseButton::Left;
}

}  // namespace

void feed_window_input(const platform::WindowInput& events, engine::Input& input) {
    // Text goes to type_text unconverted, so both sides must agree on the character that stands
    // for an erasure; a mismatch stops the build.
    static_assert(platform::WindowInputEvent::kErasure == engine::Input::kBackspaceChar);
    using Kind = platform::WindowInputEvent::Kind;
    for (const platform::WindowInputEvent& e : events) {
        switch (e.kind) {
            case Kind::KeyDown: input.press_key(engine_key(e.key)); break;
            case Kind::KeyUp: input.release_key(engine_key(e.key)); break;
            case Kind::ButtonDown:
                // The pointer moves first, so the press is made at the event's own position rather
                // than at that of the last move.
                input.move_mouse_to({e.x, e.y});
                input.press_mouse(engine_button(e.button));
                break;
            case Kind::ButtonUp:
                input.move_mouse_to({e.x, e.y});
                input.release_mouse(engine_button(e.button));
                break;
            case Kind::PointerMove: input.move_mouse_to({e.x, e.y}); break;
            case Kind::Text: input.type_text(e.text); break;
            case Kind::Touches: input.set_touch_count(e.touches); break;
        }
    }
}

}  // namespace app
