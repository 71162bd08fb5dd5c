/*
 * Adds a mesh renderer to its world's list on joining, removes it on leaving.
 */
#include "engine/mesh_renderer.h"

#include "engine/world.h"

namespace engine {

void MeshRenderer::on_world_join() { world().add_mesh_renderer(*this); }
void MeshRenderer::on_world_leave() { world().remove_mesh_renderer(*this); }

}  // namespace engine
