// The app-side glue of the scene sphere: the lobby's sphere object (mesh,
// renderer, ZarnMeshSplitter) tiled from the built-in images once it has
// woken, and where those images live. Branding (which may pick tile files
// from the data folder instead) is not here.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/world.h"

namespace app {

// Radius of the sphere the viewer sits in: well inside the cameras' far clip.
inline constexpr float kSphereRadius = 100.0f;

// "Sphere" at the origin with the tiled (band) splitter. With a resources
// folder it shows the built-in tiles from its first frame; without one it
// stays untextured (said once in the log).
engine::Object& build_lobby_sphere(engine::World& world, const std::string& resources_folder);

// The built-in resources folder: $VIEWER_RESOURCES_DIR, else "resources"
// beside the executable; empty when neither is a folder.
std::string find_resources_folder();

}  // namespace app
