// What the window heard from the user in one pump of its events, in the order
// it happened and in the window's own words: keys, mouse buttons and motion,
// typed text and the finger count. The layer above turns these into its own
// input; the platform knows nothing of the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The keys the viewer listens to; any other key is not reported.
enum class WindowKey : std::uint8_t {
    Tab, Return, KeypadEnter, Escape, Space, Backspace, Delete,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    LeftShift, RightShift,
};

enum class WindowButton : std::uint8_t { Left, Right, Middle };

struct WindowInputEvent {
    enum class Kind : std::uint8_t {
        KeyDown,      // `key` went down (key repeats are not reported)
        KeyUp,        // `key` went up
        ButtonDown,   // `button` went down at (x, y)
        ButtonUp,     // `button` went up at (x, y)
        PointerMove,  // the mouse moved to (x, y)
        Text,         // `text` was typed
        Touches,      // `touches` fingers are on the screen now
    };
    Kind kind = Kind::PointerMove;
    WindowKey key = WindowKey::Escape;
    WindowButton button = WindowButton::Left;
    // Drawable pixels from the bottom-left corner (the window's framebuffer).
    float x = 0.0f;
    float y = 0.0f;
    // UTF-8; each erasure (Backspace, with its key repeats) is one kErasure
    // in it, so typing and erasing keep their order.
    std::string text;
    int touches = 0;

    static constexpr char kErasure = '\b';
};

using WindowInput = std::vector<WindowInputEvent>;

}  // namespace platform
