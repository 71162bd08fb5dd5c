// The viewer executable: makes the engine World, registers the lobby (scene 0)
// and the player (scene 1), loads the lobby and steps frames with wall-clock
// time until closed (SIGINT/SIGTERM or a quit request), or for `--frames N`.
// There is no window yet; it runs the same on a headless machine.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <thread>

#include "app/lobby_scene.h"
#include "app/player_scene.h"
#include "base/log.h"
#include "base/text.h"
#include "engine/world.h"

namespace {

volatile std::sig_atomic_t g_close_requested = 0;
void request_close(int) { g_close_requested = 1; }

// Frames are paced to this rate unless a component sets its own
// (Clock::set_target_frame_rate); an idle headless loop must not spin a core.
constexpr int kDefaultFrameRate = 60;
// A longer pause (a debugger, a suspended machine) counts as this much time,
// so delayed calls and fades do not all fire in one jump.
constexpr double kMaxFrameSeconds = 1.0 / 3.0;

}  // namespace

int main(int argc, char** argv) {
    long frames = -1;  // -1: run until closed
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            auto parsed = base::parse_int64(argv[++i]);
            if (!parsed.ok() || *parsed < 0) {
                std::fprintf(stderr, "viewer360: --frames needs a whole number\n");
                return 2;
            }
            frames = static_cast<long>(*parsed);
        } else {
            std::fprintf(stderr, "viewer360: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::signal(SIGINT, request_close);
    std::signal(SIGTERM, request_close);

    engine::World world;
    world.register_scene(app::kLobbyScene, app::build_lobby_scene);
    world.register_scene(app::kPlayerScene, app::build_player_scene);
    if (!world.load_scene_now(app::kLobbyScene).ok()) return 1;
    base::log_debug("viewer360 started");

    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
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
