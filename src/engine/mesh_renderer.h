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
};

}  // namespace engine
