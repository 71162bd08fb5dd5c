// The viewer's window: SDL2 with an OpenGL ES 3.0 context (vsync, resizable,
// fullscreen toggle on F11 or Alt+Enter, screensaver inhibited while open),
// or, when no display is available, an off-screen context (said in one log
// line) so the viewer runs the same on a machine without one. It pumps SDL's
// events once a frame and reports mouse, keys, typed text (Backspace as an
// erasure in it) and touch count as its own input events (window_input.h).
// SDL's game-controller and sensor subsystems are started here so device code
// can poll them; this file reads neither.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "platform/window/window_input.h"

namespace platform {

struct WindowOptions {
    std::string title = "viewer360";
    int width = 1280;   // window size in screen units; the off-screen size in pixels
    int height = 720;
    bool fullscreen = false;
    bool use_display = true;  // false: off-screen even when a display is there
};

class Window {
public:
    // A window on the display, else an off-screen context; an error only when
    // neither can be made.
    static base::Result<std::unique_ptr<Window>> open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool offscreen() const;
    // Drawable pixels (the window's framebuffer, or the off-screen size).
    int width() const;
    int height() const;
    // Presenting waits for the display's refresh: the frame loop need not sleep.
    bool vsync() const;
    // The display's refresh rate in Hz; 0 when unknown or off-screen.
    int refresh_rate() const;

    // Handles the queued events: the user's input is appended to `input` in
    // the order it happened; resizes and the fullscreen key are applied here.
    // False once closing was asked for (the window's close button, SDL_QUIT).
    bool pump_events(WindowInput& input);
    void toggle_fullscreen();
    // Keeps the display from sleeping or blanking while the window is open
    // (on at opening already; asking again is harmless). Nothing off-screen.
    void keep_screen_awake();
    bool fullscreen() const;
    // Whether the window was shown, uncovered or resized since the last ask
    // (true at first): what it showed may be lost and is to be drawn anew.
    bool take_exposed();
    // Shows the frame drawn into the window's framebuffer; nothing off-screen.
    void present();

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
