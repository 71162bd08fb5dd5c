// The viewer executable: opens the app-wide services, makes the World with the
// lobby (0) and the player (1), loads the lobby and steps wall-clock frames
// until closed (SIGINT/SIGTERM, a quit request) or for `--frames N`. No window.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/app_context.h"
#include "app/app_options.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/viewer_world.h"
#include "base/log.h"
#include "base/text.h"
#include "engine/world.h"
#include "platform/audio/null_audio_output.h"
#include "platform/audio/openal_audio_output.h"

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
    std::signal(SIGINT, request_close);
    std::signal(SIGTERM, request_close);

    // Declared after the context, so it is destroyed first: its components
    // hold the context's services until their destroy hooks have run.
    engine::World world;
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
        world.run_frame(static_cast<float>(dt));
        ++frame;

        int rate = world.clock().target_frame_rate();
        if (rate <= 0) rate = kDefaultFrameRate;
        std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(1.0 / rate)));
    }
    base::log_debug("viewer360 stopped after " + base::format_int(frame) + " frames");
    return 0;
}
