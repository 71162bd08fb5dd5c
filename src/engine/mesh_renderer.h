// MeshFilter holds an object's mesh; MeshRenderer draws it with one material
// per sub-mesh (slot i draws sub-mesh i; an empty slot or a sub-mesh without a
// slot is not drawn). The component's enabled flag says whether it is drawn.
// Components only describe the draw; src/render decides how.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/material.h"
#include "engine/mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    MeshHandle mesh;
};

class MeshRenderer : public Component {
public:
    std::vector<MaterialHandle> materials;  // material slots

protected:
    // The World keeps its renderers in a list of their own
    // (World::find_mesh_renderers), so a frame's draw walks no objects.
    void on_world_join() override;
    void on_world_leave() override;
};

}  // namespace engine
