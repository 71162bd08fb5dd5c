// The viewer executable: opens the app-wide services, the window (or, without
// a display, an off-screen context), makes the World with the lobby (0) and
// the player (1), loads the lobby and steps wall-clock frames, each drawn
// after the World has run it, until closed (the window, SIGINT/SIGTERM, a
// quit request) or for `--frames N`.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/app_context.h"
#include "app/app_options.h"
#include "app/lobby_scene.h"
#include "app/lobby_sphere.h"
#include "app/open_story.h"
#include "app/viewer_loop.h"
#include "app/viewer_ui.h"
#include "app/viewer_world.h"
#include "base/log.h"
#include "base/text.h"
#include "engine/world.h"
#include "platform/audio/null_audio_output.h"
#include "platform/audio/openal_audio_output.h"
#include "platform/window/window.h"

namespace {

volatile std::sig_atomic_t g_close_requested = 0;
void request_close(int) { g_close_requested = 1; }

// Frames are paced to this rate unless a component sets its own
// (Clock::set_target_frame_rate); an idle headless loop must not spin a core.
constexpr int kDefaultFrameRate = 60;
// A longer pause (a debugger, a suspended machine, a blocking probe) counts as
// this much time, so delayed calls and fades do not all fire in one jump.
constexpr double kMaxFrameSeconds = 1.0 / 3.0;

}  // namespace

int main(int argc, char** argv) {
    base::Result<app::AppOptions> options = app::parse_app_options(argc, argv);
    if (!options.ok()) {
        std::fprintf(stderr, "viewer360: %s\n", options.error().reason.c_str());
        std::fprintf(stderr, "usage: viewer360 [--frames N] [--data-dir DIR] [--config-dir DIR] [--story ID]\n");
        return 2;
    }
    base::Result<std::unique_ptr<app::AppContext>> context = app::open_app_context(*options);
    if (!context.ok()) {
        std::fprintf(stderr, "viewer360: cannot start: %s\n", context.error().describe().c_str());
        return 1;
    }
    // Sound is never a reason not to start: without a device videos play silent.
    if (auto openal = platform::OpenAlAudioOutput::open(""); openal.ok()) {
        (*context)->audio = std::move(openal.value());
    } else {
        base::log_warning("viewer360: no sound device (" + openal.error().describe() + "); videos play silent");
        (*context)->audio = std::make_shared<platform::NullAudioOutput>();
    }

    (*context)->resources_folder = app::find_resources_folder();
    // One UI pass for the whole run, so shaped texts stay cached across
    // frames and scene loads; the lobby lists its font families.
    app::ViewerUi ui;
    (*context)->font_families = ui.font_families();
    (*context)->text_height = [&ui](const engine::Text& text, float width) { return ui.text_height(text, width); };

    // The window and renderer outlive the World (declared before it).
    app::ViewerDisplay display = app::open_viewer_display(**context);
    platform::Window* window = display.window.get();
    if (display.renderer)
        (*context)->reserve_texture_storage = [renderer = display.renderer.get()](int width, int height) {
            renderer->reserve_texture_storage(width, height);
        };
    // Set after SDL has started, so Ctrl-C reaches this loop rather than SDL's handler.
    std::signal(SIGINT, request_close);
    std::signal(SIGTERM, request_close);

    // Declared after the context, so it is destroyed first: its components
    // hold the context's services until their destroy hooks have run.
    engine::World world;
    if (window) world.set_screen_size({static_cast<float>(window->width()), static_cast<float>(window->height())});
    app::set_up_viewer_world(world, **context);
    if (base::Status loaded = world.load_scene_now(app::kLobbyScene); !loaded.ok()) {
        std::fprintf(stderr, "viewer360: cannot load the lobby: %s\n", loaded.error().describe().c_str());
        return 1;
    }
    if (options->story) {
        if (base::Status opened = app::open_story(world, **context, *options->story); !opened.ok()) {
            std::fprintf(stderr, "viewer360: cannot open the story: %s\n", opened.error().describe().c_str());
            return 1;
        }
    }
    base::log_debug("viewer360 started");

    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    const long frames = options->frames;
    long frame = 0;
    while ((frames < 0 || frame < frames) && !g_close_requested && !world.quit_requested()) {
        Clock::time_point now = Clock::now();
        double dt = std::min(std::chrono::duration<double>(now - last).count(), kMaxFrameSeconds);
        last = now;
        if (!app::draw_viewer_frame(display, world, ui, static_cast<float>(dt), app::Redraw::WhenChanged)) break;
        ++frame;
        const bool shown = app::present_viewer_frame(display);
        // Only changed frames are presented, so at rest this stays quiet; the
        // start-up benchmark reads the first one after the scene image is set.
        if (shown) base::log_debug("frame " + base::format_int(frame) + " presented");

        // A vsynced window paces itself in present(); the sleep to three
        // quarters of a refresh below keeps a loop whose swap does not wait
        // (some X servers) from spinning. Otherwise (and for a frame that
        // showed nothing new, so was not presented) sleep to the rate a
        // component asked for, or 60 fps.
        int rate = world.clock().target_frame_rate();
        double period = 1.0 / (rate > 0 ? rate : kDefaultFrameRate);
        if (rate <= 0 && shown && window && !window->offscreen() && window->vsync()) {
            int refresh = window->refresh_rate() > 0 ? window->refresh_rate() : kDefaultFrameRate;
            period = 0.75 / refresh;
        }
        std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(period)));
    }
    base::log_debug("viewer360 stopped after " + base::format_int(frame) + " frames");
    return 0;
}
