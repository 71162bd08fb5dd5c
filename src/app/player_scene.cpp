// Scene 1, the player: the sphere, hotspots, reticle and panels of the current
// story scene will be assembled here; for now the scene holds only its root.
#include "app/player_scene.h"

#include "engine/world.h"

namespace app {

void build_player_scene(engine::World& world) { world.create_object("Player"); }

}  // namespace app
