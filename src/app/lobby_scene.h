// The builder of scene 0, the lobby: story session, data folder tree, device
// check and settings, view switcher, back buttons, connectivity check, view and
// reticle, headset rig, status line, analytics recorder.
// Sign-in, the catalogue and the lobby's panels are not built yet.
#pragma once

namespace engine {
class World;
}

namespace app {

struct AppContext;

constexpr int kLobbyScene = 0;

// `context` must outlive every build of the scene and the objects it makes.
void build_lobby_scene(engine::World& world, AppContext& context);

}  // namespace app
