// Input: the keyboard and mouse state of the current frame, fed by the window
// layer in the app or by a test through the same calls. Events fed between
// frames take effect in the input phase of the next frame, so "down this
// frame" means exactly one frame. Pointer events on objects are raised by the
// event system in pointers.h, not here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vec.h"

namespace engine {

enum class Key : std::uint8_t {
    Tab, Return, KeypadEnter, Escape, Space, Backspace, Delete,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    LeftShift, RightShift,
    Count  // not a key
};

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };

class Input {
public:
    // ---- Reading (this frame) ----
    bool key(Key key) const;       // held
    bool key_down(Key key) const;  // went down this frame
    bool key_up(Key key) const;    // went up this frame
    bool any_key_down() const;
    bool mouse_button(MouseButton button) const;
    bool mouse_button_down(MouseButton button) const;
    bool mouse_button_up(MouseButton button) const;
    // Pixels from the bottom-left corner of the screen.
    Vec2 mouse_position() const { return mouse_position_; }
    // Mouse movement this frame in pixels (the "Mouse X" / "Mouse Y" axes).
    Vec2 mouse_delta() const { return mouse_delta_; }
    // The part of this frame's movement made while `button` was held, taken
    // event by event: a drag's moves before its press and after its release
    // are not in it, however the events fall into frames. So a drag turns by
    // its length alone, never by how fast it was made.
    Vec2 mouse_drag_delta(MouseButton button) const;
    // Fingers on the screen this frame (touch taps also arrive as the left
    // mouse button, as on phones).
    int touch_count() const { return touch_count_; }
    // The text typed this frame, UTF-8, in typing order. Each erasure
    // (Backspace, with its key repeats) is one kBackspaceChar in the stream,
    // so typing and erasing within one frame keep their order. Return and Tab
    // are keys only: they never appear here.
    const std::string& text_typed() const { return text_typed_; }
    static constexpr char kBackspaceChar = '\b';

    // ---- Feeding (window layer, tests) ----
    // Queued until the next frame's input phase, applied in the order fed. A
    // press and release fed for the same frame give down and up in that frame.
    void press_key(Key key);
    void release_key(Key key);
    void press_mouse(MouseButton button);
    void release_mouse(MouseButton button);
    void move_mouse_to(Vec2 screen_position);  // the delta is the difference
    void set_touch_count(int fingers);
    // Appends to the next frame's typed text (the platform's text-input
    // events; kBackspaceChar for an erasure).
    void type_text(std::string_view utf8);

    // Press-and-release in one frame, for tests: a key tap, or a mouse click
    // at a screen position.
    void tap_key(Key key);
    void click_mouse(Vec2 screen_position, MouseButton button = MouseButton::Left);

    // Called by the World at its input phase.
    void begin_frame();
    // Called by the World when a scene has loaded: a key held now was
    // pressed for the scene that is gone, so its release is not reported
    // (no key_up) and it no longer reads as held. One press, one action: a
    // key whose press left the player does not also act in the lobby.
    void end_key_presses();

private:
    enum class EventKind : std::uint8_t { KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, Touches };
    struct Event {
        EventKind kind;
        std::uint8_t code = 0;
        Vec2 position{};
        int count = 0;
    };
    static constexpr int kKeys = static_cast<int>(Key::Count);
    static constexpr int kButtons = 3;

    std::vector<Event> queued_;
    std::string queued_text_;
    std::string text_typed_;
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> down_{};
    std::array<bool, kKeys> up_{};
    std::array<bool, kButtons> mouse_held_{};
    std::array<bool, kButtons> mouse_down_{};
    std::array<bool, kButtons> mouse_up_{};
    Vec2 mouse_position_{};
    Vec2 mouse_delta_{};
    std::array<Vec2, kButtons> mouse_drag_delta_{};
    int touch_count_ = 0;
};

}  // namespace engine
