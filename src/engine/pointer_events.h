// PointerEvents: the event system's pass in the input phase. It ray-casts the
// gaze pointer and the mouse pointer (see pointers.h for the rules) through
// the World's physics queries and cameras, and raises the pointer events on
// the hit objects' components.
#pragma once

#include "engine/pointers.h"
#include "engine/vec.h"

namespace engine {

class CameraRegistry;
class Input;
class PhysicsQueries;

class PointerEvents {
public:
    PointerEvents(const PhysicsQueries& physics, const CameraRegistry& cameras, const Input& input)
        : physics_(physics), cameras_(cameras), input_(input) {}

    GazePointer& gaze_pointer() { return gaze_pointer_; }
    MousePointer& mouse_pointer() { return mouse_pointer_; }

    // Once per frame, after the input events took effect: gaze, then mouse.
    void update(Vec2 screen_size);

private:
    void update_gaze_pointer();
    void update_mouse_pointer(Vec2 screen_size);
    // Runs `hook` on the enabled components of a live, active object, over a snapshot.
    static void raise(Object& object, void (Component::*hook)());

    const PhysicsQueries& physics_;
    const CameraRegistry& cameras_;
    const Input& input_;
    GazePointer gaze_pointer_;
    MousePointer mouse_pointer_;
};

}  // namespace engine
