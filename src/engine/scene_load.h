// SceneLoad: the handle of an asynchronous scene load, polled like any other
// asynchronous operation (routines can wait_done on it).
#pragma once

namespace engine {

struct SceneLoad {
    int scene_index = -1;
    bool done() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.0f; }

private:
    friend class SceneLoader;
    bool done_ = false;
};

}  // namespace engine
