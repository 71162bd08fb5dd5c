// PointerEvents: the event system's pass in the input phase. It finds what the
// gaze pointer and the mouse pointer rest on (see pointers.h for the rules)
// through the World's pointer hits (pointer_hits.h: the front-most drawn
// control) and cameras, and raises the pointer events on the hit objects'
// components. While a pointer's events run it knows which
// pointer that is, so the one place that arms the reticle can refuse every
// pointer but the one that may dwell.
#pragma once

#include <optional>

#include "engine/pointers.h"
#include "engine/vec.h"

namespace engine {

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

    // `leaving` (with everything under it) is about to go inactive or to be
    // destroyed: every pointer resting on it, or on something under it,
    // leaves it now - its exit events are raised while its components are
    // still there to hear them (so a control that armed something on its
    // enter disarms it) - and rests on nothing until its next pass finds
    // what is in front. The World calls this; nothing else needs to.
    void release(Object& leaving);
    // Rests on nothing, raising no events: for the World's own end, when
    // there is nothing left to leave to.
    void forget_rests();

    // ---- Which pointer is acting ----
    // The kind of the pointer whose events run now: set while this pass
    // raises a pointer's hooks and while a Scope is open (innermost wins);
    // empty otherwise (a delayed call, a routine, a test calling a handler).
    std::optional<PointerKind> current_pointer() const { return current_; }
    // Whether an action may be armed on the reticle now. During a pointer's
    // events: only when that kind may dwell. Outside them (a control that
    // arms a moment after its enter): only while the gaze pointer may dwell.
    bool dwell_allowed() const;

    // Names the pointer for events a caller delivers itself (the controller
    // ray's messages), for the scope's lifetime. Scopes nest.
    class Scope {
    public:
        Scope(PointerEvents& events, PointerKind kind) : events_(events), previous_(events.current_) {
            events_.current_ = kind;
        }
        ~Scope() { events_.current_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PointerEvents& events_;
        std::optional<PointerKind> previous_;
    };

private:
    void update_gaze_pointer(Vec2 screen_size);
    void update_mouse_pointer(Vec2 screen_size);
    // What each pointer rests on this frame: the control drawn in front, or
    // null (nothing, or a picture that is no control).
    Object* gaze_target(Vec2 screen_size) const;
    std::optional<RayHit> mouse_target(Vec2 screen_size) const;
    // Runs `hook` on the enabled components of a live, active object, over a snapshot.
    static void raise(Object& object, void (Component::*hook)());

    const PointerHits& hits_;
    const CameraRegistry& cameras_;
    const Input& input_;
    GazePointer gaze_pointer_;
    MousePointer mouse_pointer_;
    std::optional<PointerKind> current_;
};

}  // namespace engine
