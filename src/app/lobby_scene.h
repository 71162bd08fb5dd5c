// The builder of scene 0, the lobby: the story session, the data folder tree,
// the device flags, the connectivity check, the view with its reticle, the
// status line and the analytics recorder. Sign-in, the catalogue and the
// lobby's panels join it as their components land.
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
