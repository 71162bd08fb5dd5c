// PointerEvents: the event system's pass in the input phase. It finds what the
// gaze pointer and the mouse pointer rest on (see pointers.h for the rules)
// through the World's pointer hits (pointer_hits.h: the front-most drawn
// control) and cameras, and raises the pointer events on the hit objects'
// components.
#pragma once

#include "engine/pointers.h"
#include "engine/vec.h"

namespace engine {

class Camera;
class CameraRegistry;
class Input;
class PointerHits;

class PointerEvents {
public:
    PointerEvents(const PointerHits& hits, const CameraRegistry& cameras, const Input& input)
        : hits_(hits), cameras_(cameras), input_(input) {}

    GazePointer& gaze_pointer() { return gaze_pointer_; }
    MousePointer& mouse_pointer() { return mouse_pointer_; }

    // Once per frame, after the input events took effect: gaze, then mouse.
    void update(Vec2 screen_size);

private:
    void update_gaze_pointer(Vec2 screen_size);
    void update_mouse_pointer(Vec2 screen_size);
    // What each pointer rests on this frame: the control drawn in front, or
    // null (nothing, or a picture that is no control).
    Object* gaze_target(Vec2 screen_size) const;
    Object* mouse_target(Vec2 screen_size) const;
    // Runs `hook` on the enabled components of a live, active object, over a snapshot.
    static void raise(Object& object, void (Component::*hook)());

    const PointerHits& hits_;
    const CameraRegistry& cameras_;
    const Input& input_;
    GazePointer gaze_pointer_;
    MousePointer mouse_pointer_;
};

}  // namespace engine
