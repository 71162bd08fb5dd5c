// The scene's own view until the camera rigs land: a main camera with the
// gaze reticle hanging in front of it. It does not switch pointers or view
// modes on; device detection and the camera rigs do that.
#pragma once

#include "core/input/ReticleAndFillbar.h"
#include "engine/object.h"
#include "engine/world.h"

namespace app {

struct ViewRig {
    engine::Object& camera;       // "Main Camera", tagged "MainCamera"
    ReticleAndFillbar& reticle;   // on "Reticle Canvas" under the camera
};

ViewRig build_view_rig(engine::World& world);

}  // namespace app
