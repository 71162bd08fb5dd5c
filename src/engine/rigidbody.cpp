/*
 * Adds a physics body on joining the world, removes it on leaving.
 */
#include "engine/rigidbody.h"

#include "engine/world.h"

namespace engine {

void Rigidbody::on_world_join() { world().physics().add_body(); }
void Rigidbody::on_world_leave() { world().physics().remove_body(); }

}  // namespace engine
