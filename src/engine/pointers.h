// The event system's two pointers: the gaze pointer (the active camera's
// forward ray, every frame) and the mouse pointer (the mouse or touch
// position through the main camera). Each frame, in the input phase, the
// World's PointerEvents (pointer_events.h) ray-casts them and raises pointer
// events on the hit objects' components. Only colliders are hit: a UI element that takes pointer events
// carries a collider (the scene builders add one). Every pointer has a kind,
// and only one kind may dwell: see PointerKind.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "engine/weak.h"

namespace engine {

// Which pointer an event comes from. The mouse pointer is Touch while a
// finger is on the screen (a phone's taps arrive as the left button) and
// Mouse otherwise; the controller ray casts outside the pass and names itself
// with PointerEvents::Scope while it delivers its messages.
enum class PointerKind : std::uint8_t { Mouse, Touch, Gaze, ControllerRay };

// Objects on this layer are hit by the mouse, touch and the controller ray
// but never by the gaze pointer: a control the hand-held pointers rest on
// that lies over one the reticle fills on (a hovered title over its icon).
constexpr int kUngazedLayer = 30;

// Dwelling - resting on a control until the reticle's fill selects it - is
// the gaze pointer's alone: the mouse, a finger and the controller ray act by
// their clicks, never by resting.
constexpr bool may_dwell(PointerKind kind) { return kind == PointerKind::Gaze; }

// Events go to the enabled components of the object that owns the hit
// collider (no bubbling to parents), over a snapshot of its components.
//
// A rest ends with the object: when the object a pointer rests on, or one
// above it, is deactivated (also by a move under an inactive parent) or
// destroyed, every pointer resting there raises its exits on it at once,
// before it goes inactive or starts its destroy, and rests on nothing until
// its next pass (PointerEvents::release). So nothing that an enter armed
// outlives the control that armed it.
//
// Gaze pointer, when enabled: when the hit object changes, on_pointer_exit on
// the old one (if it still lives), then on_pointer_enter on the new one. It
// never presses or clicks: the gaze reticle's fill does that. Each of its
// enters and exits is followed by on_gaze_enter / on_gaze_exit on the same
// object, which the mouse pointer never raises.
struct GazePointer {
    bool enabled = false;
    // The view it casts from follows the viewer's head (a VR view, a
    // headset, a gyroscope-turned view): only then is resting on a control a
    // choice. Cleared, the pointer casts nothing (leaving what it rested on,
    // with its exits) and no delayed arming of the reticle is allowed either
    // (PointerEvents::dwell_allowed): on a flat view turned by the mouse the
    // middle of the screen is not a pointer. Set by whoever knows the view
    // (the app's gaze switch); true here so a bare World dwells as before.
    bool may_dwell = true;
    Weak<Camera> camera;             // null: the main camera
    float max_distance = 1000.0f;
    std::uint32_t layer_mask = kAllLayers;

    Object* hovered() const { return hovered_.get(); }

private:
    friend class PointerEvents;
    Weak<Object> hovered_;
};

// Mouse pointer, when enabled and a main camera exists: hover changes raise
// on_pointer_exit/on_mouse_exit then on_pointer_enter/on_mouse_enter; the left
// button going down raises on_pointer_down/on_mouse_down on the hovered
// object, which becomes the pressed one; going up raises on_pointer_up/
// on_mouse_up on the pressed object and, when the pointer is still over that
// same object, on_pointer_click/on_mouse_up_as_button. Order within a frame:
// hover change, then down, then up.
//
// Screen overlays lie over the scene and are not in it: when
// `screen_ray_cast` is set (by whoever lays the overlays out), it is asked
// first with the pointer's screen position, and an object it returns is the
// hit, whatever the scene ray would hit behind it.
struct MousePointer {
    bool enabled = true;
    float max_distance = 1000.0f;
    std::uint32_t layer_mask = kAllLayers;
    std::function<Object*(Vec2 screen_position)> screen_ray_cast;

    Object* hovered() const { return hovered_.get(); }
    Object* pressed() const { return pressed_.get(); }
    // Mouse, or Touch while a finger is on the screen; set each pass.
    PointerKind kind() const { return kind_; }
    // Where the pointer met what it rests on, on its last pass: world units
    // in the scene and on world canvases, pixels (z 0) on a screen overlay.
    // Empty while it rests on nothing. A control that acts at a point of
    // itself (a web page's click) reads it in its handlers.
    std::optional<Vec3> hit_point() const { return hit_point_; }

private:
    friend class PointerEvents;
    Weak<Object> hovered_;
    Weak<Object> pressed_;
    std::optional<Vec3> hit_point_;
    PointerKind kind_ = PointerKind::Mouse;
};

}  // namespace engine
