// SceneLoader: the World's scene registry and load requests - the builders by
// index, the load asked for this frame and the async handles waiting on it,
// the scene being built and the one last loaded, and the components that hear
// the scene-loaded notice. Carrying a load out (destroying the old scene,
// building and waking the new one) stays with the World, which owns the
// objects; see the frame order in world.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "engine/scene_load.h"
#include "engine/weak.h"

namespace engine {

class Component;
class World;

// A scene is assembled by a builder: it creates the scene's objects with
// world.create_object(...) and their components. Hooks run after it returns.
using SceneBuilder = std::function<void(World& world)>;

class SceneLoader {
public:
    void register_scene(int index, SceneBuilder builder) { builders_[index] = std::move(builder); }
    bool has_scene(int index) const { return builders_.count(index) != 0; }
    // A copy: a running builder may register scenes.
    SceneBuilder builder(int index) const;

    // Asks for a load; an unknown index is an error (logged; nothing changes).
    // The last request of a frame wins; earlier async handles report done with it.
    base::Status request(int index);
    std::shared_ptr<const SceneLoad> request_async(int index);

    // The request and the async handles it completes, taken by the load phase;
    // requests made after this are a later load.
    struct Taken {
        int index = -1;
        std::vector<std::shared_ptr<SceneLoad>> loads;
    };
    std::optional<Taken> take_request();
    static void complete(const std::vector<std::shared_ptr<SceneLoad>>& loads);

    // The scene whose builder runs now (-1 outside a build), and the scene last loaded (-1 before the first load).
    int building_scene() const { return building_scene_; }
    int active_scene() const { return active_scene_; }
    void begin_build(int index) { building_scene_ = index; }
    void end_build(int index) {
        building_scene_ = -1;
        active_scene_ = index;
    }

    // The scene-loaded notice (Component::subscribe_scene_loaded). Subscribing
    // twice keeps one subscription.
    void subscribe(Component& component, bool subscribe);
    // on_scene_loaded(index) on every live subscriber, over a snapshot.
    void notify_loaded(int index);

private:
    std::map<int, SceneBuilder> builders_;
    std::optional<int> requested_;
    std::vector<std::shared_ptr<SceneLoad>> pending_loads_;
    std::vector<Weak<Component>> subscribers_;
    int building_scene_ = -1;
    int active_scene_ = -1;
};

}  // namespace engine
