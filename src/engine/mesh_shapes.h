// Generated meshes: the UV sphere the 360-degree views sit in. The UV mapping
// is equirectangular and is the one the panoramas and the lobby tiles assume:
// looking along +z sees u = 0.5, +x (right) u = 0.75, -x u = 0.25; straight up
// v = 1, straight down v = 0.
#pragma once

#include "engine/mesh.h"

namespace engine {

// `segments` columns (at least 3) and `rings` rows (at least 2) of quads, one
// sub-mesh; the column at u = 1 repeats the one at u = 0 so the texture does
// not wrap back across a face.
MeshHandle make_uv_sphere(int segments, int rings, float radius);

}  // namespace engine
