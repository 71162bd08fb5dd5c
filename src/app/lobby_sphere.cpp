#include "app/lobby_sphere.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/log.h"
#include "core/player/ZarnMeshSplitter.h"
#include "engine/component.h"
#include "engine/mesh_renderer.h"
#include "engine/mesh_shapes.h"
#include "platform/files/file_system.h"

namespace app {

namespace {

// Tiles the lobby's sphere from the built-in images at its first frame,
// standing in for the lobby branding's call until that lands.
class LobbySphereStarter : public engine::Component {
protected:
    void start() override {
        if (ZarnMeshSplitter* sphere = ZarnMeshSplitter::ins.get()) sphere->Load_Lobby_Sphere_Images();
    }
};

}  // namespace

engine::Object& build_lobby_sphere(engine::World& world, const std::string& resources_folder) {
    engine::Object& sphere = world.create_object("Sphere");
    // 64 x 32 quads: 4 rings to a band and 4 columns to a tile.
    sphere.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(64, 32, kSphereRadius);
    sphere.add_component<engine::MeshRenderer>();
    ZarnMeshSplitter& splitter = sphere.add_component<ZarnMeshSplitter>(player::BuiltinImages(resources_folder));
    splitter.main_menu = true;
    if (resources_folder.empty())
        base::log_warning("lobby: no built-in resources folder; the sphere stays untextured");
    else
        sphere.add_component<LobbySphereStarter>();
    return sphere;
}

std::string find_resources_folder() {
    if (const char* set = std::getenv("VIEWER_RESOURCES_DIR"); set && *set)
        return platform::directory_exists(set) ? std::string(set) : std::string();
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string exe(path, static_cast<std::size_t>(length));
    std::string folder = exe.substr(0, exe.rfind('/')) + "/resources";
    return platform::directory_exists(folder) ? folder : std::string();
}

}  // namespace app
