// What the virtual keyboard, the sign-in field selectors and the lobby's
// controller actions need from outside the lobby: gaze mode and the gaze
// reticle (player core), and the headset platform's quit dialog. Every hook
// may be unset; the defaults say what happens then.
#pragma once

#include <functional>

namespace keyboard {

struct KeyboardServices {
    // Oculus_Check::use_gaze (true without a live device check). Unset: gaze mode.
    std::function<bool()> use_gaze;
    // Joins an action behind the reticle's pending one and starts its fill;
    // clears the pending action and shrinks the reticle. Unset or no reticle:
    // nothing (a key still becomes the current one).
    std::function<void(std::function<void()>)> gaze_append;
    std::function<void()> gaze_clear;
    // The headset platform's quit confirmation. Unset: a desktop has none; logged.
    std::function<void()> quit_dialog;
    // QuitOculus::Close_Panel of the app shell. Unset or no panel: nothing.
    std::function<void()> close_quit_panel;

    bool gaze_mode() const { return use_gaze ? use_gaze() : true; }
};

}  // namespace keyboard
