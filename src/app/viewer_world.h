// Makes an engine World the viewer's: registers the lobby (scene 0) and the
// player (scene 1) builders, pumps the app's HTTP client once per frame and
// feeds the device layer's controller clicks into the input.
// It loads no scene; the caller does (main, or a test).
#pragma once

#include "engine/world.h"

namespace app {

struct AppContext;

// `context` must outlive `world`: the builders and the pump refer to it.
void set_up_viewer_world(engine::World& world, AppContext& context);

}  // namespace app
