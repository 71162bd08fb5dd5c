// The viewer's display and its frame, as main runs them: the window (or,
// without a display, an off-screen context), the web view service that only a
// window on a display gets, the renderer, and one frame from the window's
// events to the drawn picture. Pacing stays with the caller (main sleeps to
// its rate; a test steps frames), and so does the World.
#pragma once

#include <memory>

#include "app/app_context.h"
#include "app/viewer_ui.h"
#include "engine/world.h"
#include "platform/webview/deferred_web_view.h"
#include "platform/window/window.h"
#include "platform/window/window_input.h"
#include "render/renderer.h"

namespace app {

// Declared before the World that it draws, so it outlives it; the renderer
// goes before the window that holds its GL context.
struct ViewerDisplay {
    std::unique_ptr<platform::Window> window;                // null: nothing is drawn
    std::unique_ptr<render::Renderer> renderer;              // set with the window
    std::unique_ptr<render::RenderTarget> offscreen_target;  // set when the window is off-screen
    platform::WindowInput window_input;                      // the last frame's events
    bool drawn = false;                                      // the last frame was drawn (so is to be shown)

    ViewerDisplay() = default;
    ViewerDisplay(ViewerDisplay&&) = default;
    ViewerDisplay& operator=(ViewerDisplay&&) = delete;  // would drop the window before its renderer
    ~ViewerDisplay() { close(); }

    // The target and the renderer, then the window with their GL context.
    void close() {
        offscreen_target.reset();
        renderer.reset();
        window.reset();
    }
};

// Opens the window with `options` and, when it is on a display, puts the web
// view service into `context.web`, made by `make_web` when the first web
// panel opens (by default: the WebKit module beside the executable; GTK needs
// a display of its own, without one no web panel is made). A missing window
// or web view service is logged and the viewer carries on without it.
ViewerDisplay open_viewer_display(AppContext& context, const platform::WindowOptions& options = {},
                                  platform::WebViewServiceMaker make_web = {});

// Whether a frame whose picture equals the last one's is drawn again.
enum class Redraw {
    Always,
    // Only a frame that shows something new (a camera, an object, a texture,
    // the UI, a video frame changed; the window was uncovered or resized) is
    // drawn and shown: a still scene with no input costs its update alone.
    // The VR view is drawn every frame.
    WhenChanged,
};

// One frame: the window's events into the World's input, the World's frame
// of `dt` seconds, the UI pass and the draw into the window's framebuffer (or
// the off-screen target). The frame is not shown yet: present_viewer_frame
// does that. False once the window was asked to close (the World did not run).
bool draw_viewer_frame(ViewerDisplay& display, engine::World& world, ViewerUi& ui, float dt,
                       Redraw redraw = Redraw::Always);

// Shows the frame drawn last, when the last draw_viewer_frame drew one (true
// then); nothing off-screen or without a window.
bool present_viewer_frame(ViewerDisplay& display);

}  // namespace app
