// The builder of scene 1, the player. Empty for now: the player's objects join
// it as their components land.
#pragma once

namespace engine {
class World;
}

namespace app {

constexpr int kPlayerScene = 1;

void build_player_scene(engine::World& world);

}  // namespace app
