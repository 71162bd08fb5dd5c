// Scene registration and the per-frame HTTP and web view pumps.
#include "app/viewer_world.h"

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/player_scene.h"
#include "core/input/device_input_bridge.h"

namespace app {

void set_up_viewer_world(engine::World& world, AppContext& context) {
    world.register_scene(kLobbyScene, [&context](engine::World& w) { build_lobby_scene(w, context); });
    world.register_scene(kPlayerScene, [&context](engine::World& w) { build_player_scene(w, context); });
    // Completions and progress reach the components between frames, on the main thread.
    world.add_frame_pump([http = context.http] {
        if (http) http->pump();
    });
    // Web pages draw and report between frames; the pump never waits on them.
    world.add_frame_pump([web = context.web] {
        if (web) web->pump();
    });
    // The controller's clicks reach the input phase of the same frame.
    if (context.device) input::install_device_bridge(world, context.device);
}

}  // namespace app
