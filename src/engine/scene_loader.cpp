/*
 * Keeps the scene builders, collects load requests until they are taken, and tells subscribed
 * components about a finished load. Requests overwrite one index while their async handles pile
 * up, so one load completes them all.
 */
#include "engine/scene_loader.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "base/text.h"
#include "engine/component.h"

namespace engine {

SceneBuilder SceneLoader::builder(int index) const {
    auto found = builders_.find(index);
    // An unknown index gives an empty function, which must not be called.
    return found == builders_.end() ? SceneBuilder() : found->second;
}

base::Status SceneLoader::request(int index) {
    if (!has_scene(index)) {
        base::log_error("scene " + base::format_int(index) + " is not registered");
        return base::make_error(base::ErrorKind::NotFound, "scene " + base::format_int(index) + " is not registered");
    }
    requested_ = index;
    return {};
}

std::shared_ptr<const SceneLoad> SceneLoader::request_async(int index) {
    auto handle = std::make_shared<SceneLoad>();
    handle->scene_index = index;
    if (!request(index).ok()) {
        // A failed request returns a handle that is already done, so a routine waiting on it does
        // not hang; index -1 marks the failure.
        handle->done_ = true;
        handle->scene_index = -1;
        return handle;
    }
    pending_loads_.push_back(handle);
    return handle;
}

std::optional<SceneLoader::Taken> SceneLoader::take_request() {
    if (!requested_) return std::nullopt;
    // After request_async(1) and request_async(2), this yields index 2 with both handles.
    Taken taken{*requested_, std::move(pending_loads_)};
    requested_.reset();
    pending_loads_.clear();
    return taken;
}

void SceneLoader::complete(const std::vector<std::shared_ptr<SceneLoad>>& loads) {
    for (const auto& load : loads) load->done_ = true;
}

void SceneLoader::subscribe(Component& component, bool subscribe) {
    if (subscribe) {
        if (component.subscribed_scene_loaded_) return;
        component.subscribed_scene_loaded_ = true;
        subscribers_.emplace_back(&component);
    } else if (component.subscribed_scene_loaded_) {
        component.subscribed_scene_loaded_ = false;
        std::erase_if(subscribers_, [&](const Weak<Component>& h) { return h.get() == &component || !h.alive(); });
    }
}

void SceneLoader::notify_loaded(int index) {
    // Hooks may subscribe or unsubscribe while this loop runs, so it walks a copy. The flag is
    // tested again below, which skips a component that unsubscribed during the round.
    std::vector<Weak<Component>> subscribers = subscribers_;
    for (const Weak<Component>& handle : subscribers) {
        Component* c = handle.get();
        if (c && !c->destroying_ && c->subscribed_scene_loaded_) c->on_scene_loaded(index);
    }
    std::erase_if(subscribers_, [](const Weak<Component>& h) { return !h.alive(); });
}

}  // namespace engine
