// The viewer's window, web view service and renderer, and its frame.
#include "app/viewer_loop.h"

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "app/window_input_feed.h"
#include "base/log.h"
#include "lobby/UserLogin.h"
#include "platform/webview/deferred_web_view.h"
#include "platform/webview/web_view_module.h"

namespace app {

namespace {

// The web view module beside the running executable.
platform::WebViewServiceResult load_module_beside_executable(const platform::RefusedPrefixes& refused) {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return base::make_error(base::ErrorKind::NotFound, "the viewer's own folder is unknown");
    const std::string exe(path, static_cast<std::size_t>(length));
    return platform::load_web_view_module(exe.substr(0, exe.rfind('/') + 1) + platform::kWebViewModuleName, refused);
}

}  // namespace

ViewerDisplay open_viewer_display(AppContext& context, const platform::WindowOptions& options,
                                  platform::WebViewServiceMaker make_web) {
    ViewerDisplay display;
    if (auto opened = platform::Window::open(options); opened.ok())
        display.window = std::move(*opened);
    else
        base::log_warning("viewer360: running without drawing: " + opened.error().describe());
    if (!display.window) return display;
    context.keep_screen_awake = [w = display.window.get()] { w->keep_screen_awake(); };
    // Made after the window, on the same display, when the first web panel
    // opens: a story without one starts no browser engine.
    if (!display.window->offscreen()) {
        // No story page may call the content server's API or its client
        // look-up: the signed-in server, as the sign-in found it.
        platform::RefusedPrefixes content_server_api = [lookup = context.client_lookup_url] {
            std::vector<std::string> refused = {lookup};
            if (const UserLogin* login = UserLogin::ins.get(); login && !login->domain.empty())
                refused.push_back(login->domain + "api/");
            return refused;
        };
        if (!make_web)
            make_web = [refused = std::move(content_server_api)] { return load_module_beside_executable(refused); };
        context.web = platform::make_deferred_web_view_service(std::move(make_web));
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

bool draw_viewer_frame(ViewerDisplay& display, engine::World& world, ViewerUi& ui, float dt, Redraw redraw) {
    platform::Window* window = display.window.get();
    display.drawn = false;
    if (window) {
        display.window_input.clear();
        const bool open = window->pump_events(display.window_input);
        feed_window_input(display.window_input, world.input());
        if (!open) return false;
        world.set_screen_size({static_cast<float>(window->width()), static_cast<float>(window->height())});
    }
    world.run_frame(dt);
    if (display.renderer) {
        // The window system dropped what the window showed: draw it anew.
        if (window->take_exposed()) display.renderer->invalidate_frame();
        const std::vector<render::UiDrawList>& lists = ui.build(world, world.screen_size());
        render::Renderer& renderer = *display.renderer;
        if (redraw == Redraw::Always) {
            if (display.offscreen_target)
                renderer.render_frame(world, lists, *display.offscreen_target);
            else
                renderer.render_frame(world, lists, window->width(), window->height());
            display.drawn = true;
        } else if (display.offscreen_target) {
            display.drawn = renderer.render_changed_frame(world, lists, *display.offscreen_target);
        } else {
            display.drawn = renderer.render_changed_frame(world, lists, window->width(), window->height());
        }
    }
    return true;
}

bool present_viewer_frame(ViewerDisplay& display) {
    if (!display.window || !display.drawn) return false;
    display.window->present();
    return true;
}

}  // namespace app
