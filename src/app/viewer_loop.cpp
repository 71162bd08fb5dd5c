// The viewer's window, web view service and renderer, and its frame.
#include "app/viewer_loop.h"

#include "app/window_input_feed.h"
#include "base/log.h"
#include "lobby/UserLogin.h"
#include "platform/webview/webkit_web_view.h"

namespace app {

ViewerDisplay open_viewer_display(AppContext& context, const platform::WindowOptions& options) {
    ViewerDisplay display;
    if (auto opened = platform::Window::open(options); opened.ok())
        display.window = std::move(*opened);
    else
        base::log_warning("viewer360: running without drawing: " + opened.error().describe());
    if (!display.window) return display;
    context.keep_screen_awake = [w = display.window.get()] { w->keep_screen_awake(); };
    // Made after the window, on the same display.
    if (!display.window->offscreen()) {
        // No story page may call the content server's API or its client
        // look-up: the signed-in server, as the sign-in found it.
        auto content_server_api = [lookup = context.client_lookup_url]() -> std::vector<std::string> {
            std::vector<std::string> refused = {lookup};
            if (const UserLogin* login = UserLogin::ins.get(); login && !login->domain.empty())
                refused.push_back(login->domain + "api/");
            return refused;
        };
        if (auto web = platform::make_webkit_web_view_service(content_server_api); web.ok())
            context.web = *web;
        else
            base::log_warning("viewer360: no web panels: " + web.error().describe());
    }
    display.renderer = std::make_unique<render::Renderer>();
    // Only cameras that target the eyes (the VR view's) are split into
    // side-by-side viewports; the flat views draw over the whole frame.
    display.renderer->set_stereo(render::StereoView{.enabled = true});
    if (display.window->offscreen())
        display.offscreen_target =
            std::make_unique<render::RenderTarget>(display.window->width(), display.window->height());
    return display;
}

bool draw_viewer_frame(ViewerDisplay& display, engine::World& world, ViewerUi& ui, float dt) {
    platform::Window* window = display.window.get();
    if (window) {
        display.window_input.clear();
        const bool open = window->pump_events(display.window_input);
        feed_window_input(display.window_input, world.input());
        if (!open) return false;
        world.set_screen_size({static_cast<float>(window->width()), static_cast<float>(window->height())});
    }
    world.run_frame(dt);
    if (display.renderer) {
        const std::vector<render::UiDrawList>& lists = ui.build(world, world.screen_size());
        if (display.offscreen_target)
            display.renderer->render_frame(world, lists, *display.offscreen_target);
        else
            display.renderer->render_frame(world, lists, window->width(), window->height());
    }
    return true;
}

void present_viewer_frame(ViewerDisplay& display) {
    if (display.window) display.window->present();
}

}  // namespace app
