// The main camera and the reticle under it.
#include "app/view_rig.h"

#include "core/input/reticle_prefab.h"
#include "engine/camera.h"

namespace app {

ViewRig build_view_rig(engine::World& world) {
    engine::Object& camera = world.create_object("Main Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>();
    ReticleAndFillbar& reticle = input::build_reticle(world, &camera);
    return ViewRig{camera, reticle};
}

}  // namespace app
