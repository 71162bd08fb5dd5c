// Component: the base of every scene component (the system's managers, the
// hotspots, the widgets). It carries the enabled flag, the lifecycle hooks,
// delayed calls and messages by method name, and routines. Ownership, the
// hierarchy and the frame loop live in Object and World.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/method_table.h"
#include "engine/routine.h"
#include "engine/weak.h"

namespace engine {

class Collider;
class Object;
class Transform;
class World;

// Lifecycle hooks, their order and count (the World calls them; components
// never call their own hooks):
//
//   awake()        once, when the component first exists on an object that is
//                  active in the hierarchy (at once for add_component on an
//                  active object; when the object is first activated
//                  otherwise). Objects built together - one scene, one
//                  template instance - are woken together after the builder
//                  has returned: first every awake() in creation order, then
//                  every on_enable() in creation order.
//   on_enable()    each time the component becomes enabled AND its object
//                  active in the hierarchy (after awake the first time).
//   start()        once, at the beginning of the first frame in which the
//                  component is enabled on an active object, before any
//                  input or update of that frame.
//   update()       once per frame, for enabled components on objects active
//                  in the hierarchy that have had start(), in creation order.
//   on_disable()   each time it stops being enabled-and-active (disabled,
//                  object deactivated, or about to be destroyed), but only
//                  after a matching on_enable().
//   on_destroy()   once, at the end of the frame of a destroy request (or when
//                  the World goes away), only for components that had awake().
//                  The object's handles still work inside it; they read as
//                  absent right after.
//
// Once a destroy of the component or its object has been requested, none of
// its hooks except on_disable/on_destroy run any more, and neither do its
// delayed calls, routines, messages or pointer events. A singleton duplicate
// that destroys its object in awake() therefore runs nothing else.
// What a component is to the UI layout pass, which sorts every component
// of every canvas each frame: one virtual call in place of a chain of casts.
enum class UiRole : std::uint8_t {
    None,
    RectTransform,
    Canvas,
    Collider,
    Image,
    RawImage,
    Text,
    ScrollRect,
    Toggle,
    Slider,
    InputField,
};
constexpr std::uint32_t ui_role_bit(UiRole role) { return std::uint32_t{1} << static_cast<unsigned>(role); }

class Component : public Tracked {
public:
    Component() = default;
    ~Component() override = default;

    Object& object() const { return *object_; }
    World& world() const;
    Transform& transform() const;
    // The object's name (components have no name of their own).
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled and on an object active in the hierarchy (and not being destroyed).
    bool is_active_and_enabled() const;
    // Destroys just this component at the end of the frame.
    void destroy();
    bool destroying() const { return destroying_; }
    virtual UiRole ui_role() const { return UiRole::None; }

    // ---- By-name methods (see method_table.h) ----
    // The class's table; the default is empty.
    virtual const MethodTable& methods() const { return empty_method_table(); }

    // ---- Delayed calls by method name ----
    // Rules:
    //  - The call runs in the "delayed calls and routines" phase of the first
    //    frame whose clock time is at least now + delay (negative delays count
    //    as 0). A call scheduled during that phase runs no earlier than the
    //    next frame.
    //  - Calls due in the same frame run in due-time order; equal due times
    //    run in the order they were scheduled (routine wakes share this order).
    //  - They keep running while the component is disabled or its object is
    //    inactive; they die with the component (destroy) and by cancel.
    //  - A name that the class does not register is reported with a warning
    //    ("component on \"Obj\" has no method \"X\" (delayed call)") and
    //    nothing is scheduled; invoke returns false.
    bool invoke(std::string_view method, float delay_seconds);
    // First call after `delay_seconds`, then every `interval_seconds` (an
    // interval of 0 or less runs it once per frame). Rescheduled before each
    // call, so the method may cancel itself.
    bool invoke_repeating(std::string_view method, float delay_seconds, float interval_seconds);
    void cancel_invoke(std::string_view method);  // every pending call of that name
    void cancel_all_invokes();                    // every pending call of this component
    bool is_invoking(std::string_view method) const;
    bool is_invoking_any() const;

    // Runs a registered method now; false (with a warning) when the name is unknown.
    bool call_method(std::string_view method);

    // ---- Routines (see routine.h) ----
    // Runs the routine's first step at once; returns its id, or 0 when the
    // object is inactive in the hierarchy or the component is being destroyed.
    RoutineId start_routine(Routine routine);
    void stop_routine(RoutineId id);
    void stop_all_routines();
    bool is_running(RoutineId id) const;
    int running_routine_count() const;

    // ---- Scene-loaded notice ----
    // While subscribed, on_scene_loaded(index) runs after each scene load
    // (after the new scene's awake/on_enable, before its start). Subscribe in
    // on_enable and unsubscribe in on_disable to hear only while enabled.
    // Subscribing twice keeps one subscription; destroy ends it.
    void subscribe_scene_loaded();
    void unsubscribe_scene_loaded();

protected:
    friend class World;
    friend class Object;
    friend class PointerEvents;
    friend class PhysicsQueries;
    friend class SceneLoader;

    // A kind of component that a World service keeps a list of (colliders for
    // the physics queries, cameras for the camera registry) adds itself here
    // when it joins its World and removes itself when it leaves it (destroyed,
    // or the World going away), so the World never asks a component its kind.
    // Each runs once per component, join before any other hook.
    virtual void on_world_join() {}
    virtual void on_world_leave() {}

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    // The default does nothing; a component that keeps it is taken off the
    // World's list of components to update after its first call, so a scene
    // of thousands of objects pays each frame only for real updates.
    virtual void update() { update_is_empty_ = true; }
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_scene_loaded(int /*scene_index*/) {}

    // Pointer events from the event system (the gaze pointer and the mouse /
    // touch pointer, through the colliders of this object). See pointers.h.
    virtual void on_pointer_enter() {}
    virtual void on_pointer_exit() {}
    virtual void on_pointer_down() {}
    virtual void on_pointer_up() {}
    virtual void on_pointer_click() {}  // released over the same collider as pressed

    // The gaze pointer alone, right after its on_pointer_enter / on_pointer_exit:
    // for the gaze handlers that arm the reticle, which a mouse resting on a
    // control must not arm (its hover would otherwise repeat its click one fill
    // later, or run the action of a control swapped in under it).
    virtual void on_gaze_enter() {}
    virtual void on_gaze_exit() {}

    // Mouse events on this object's colliders (mouse and touch only, never gaze).
    virtual void on_mouse_enter() {}
    virtual void on_mouse_exit() {}
    virtual void on_mouse_down() {}
    virtual void on_mouse_up() {}            // released, wherever the pointer is now
    virtual void on_mouse_up_as_button() {}  // released over the collider it was pressed on

    // A collider entered this object's trigger volume (see PhysicsQueries).
    virtual void on_trigger_enter(Collider& /*other*/) {}

private:
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enable_delivered_ = false;  // on_enable ran without a matching on_disable yet
    bool destroying_ = false;
    bool subscribed_scene_loaded_ = false;
    bool pending_build_ = false;  // made inside a scene or template build that has not finished
    bool update_is_empty_ = false;  // its update() is the default: the World stops calling it
    bool in_updates_ = false;       // in the World's list of components to update, or joining it
    std::uint64_t order_ = 0;       // creation order among the World's components
};

}  // namespace engine
