// The builder of scene 0, the lobby. Empty for now: the lobby's objects join
// it as their components land.
#pragma once

namespace engine {
class World;
}

namespace app {

constexpr int kLobbyScene = 0;

void build_lobby_scene(engine::World& world);

}  // namespace app
