// World: owns everything the engine runs and runs one frame at a time. It
// keeps the object tree and the lifecycle itself; each other concern is a
// class of its own that the World holds and forwards to: the scene registry
// and load requests (SceneLoader), the pointers (PointerEvents), ray casts
// (PhysicsQueries), the cameras (CameraRegistry), the clock and the scheduler
// of delayed calls and routines. There are no engine-wide globals: tests make
// one World per test; the app makes one. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/camera.h"
#include "engine/camera_registry.h"
#include "engine/clock.h"
#include "engine/collider.h"
#include "engine/hook_list.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/physics_queries.h"
#include "engine/pointer_events.h"
#include "engine/pointer_hits.h"
#include "engine/pointers.h"
#include "engine/text_focus.h"
#include "engine/quat.h"
#include "engine/scene_load.h"
#include "engine/scene_loader.h"
#include "engine/scheduler.h"
#include "engine/ui_layout.h"
#include "engine/vec.h"

namespace engine {

class MeshRenderer;

// A template is a builder of one object tree; it creates and returns the root.
using Template = std::function<Object&(World& world)>;

using FramePumpId = HookId;
using PresentPassId = HookId;

// Frame order (run_frame):
//   1. clock advance; start() of components pending their first frame
//   2. frame pumps (platform services deliver their events here, e.g. HTTP
//      completions), in the order added
//   3. input: the fed events take effect; the UI is laid out (ui_layout.h);
//      gaze pointer, then mouse pointer, then the typed text into the focused
//      input field (text_focus.h)
//   4. update() of enabled components on active objects, in creation order;
//      components added during this phase first update next frame; then the
//      trigger contacts (PhysicsQueries::run_triggers)
//   5. due delayed calls and routine wakes, in due-time order (ties in
//      scheduling order), then routines waiting on a predicate
//   6. deferred destroys (repeated until no more are requested, bounded)
//   7. a requested scene load: keys still held are let go unseen (their
//      release reads as no key_up: Input::end_key_presses); the old
//      scene's objects are destroyed (their on_disable/on_destroy run;
//      objects those hooks make go too), then the
//      new scene's builder runs, then its awake()/on_enable(), then the async
//      handles of the loads requested before this phase report done, then
//      the scene-loaded notice, then the destroys requested meanwhile (a
//      singleton duplicate's); start() follows at the beginning of the next
//      frame. A load requested by the hooks of this phase is carried out at
//      the end of the next frame.
//   8. a requested quit is recorded (the app loop ends after this frame)
//   9. present: the present passes, in the order added. The render layer
//      draws the frame's final state here, after the scene load; a destroy
//      or load a pass requests takes effect in the next frame. Same
//      add/remove rules as the frame pumps.
class World {
public:
    World();
    // Destroys every object (on_disable/on_destroy run; their routines and
    // delayed calls end with them). A scene load requested meanwhile never runs.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- Objects ----
    // A new active object, last child of `parent` (or last root object), at
    // the identity local pose. Inside a scene or template builder it belongs
    // to that build and is woken with it.
    Object& create_object(std::string name, Object* parent = nullptr);
    // Runs a template and places its root under `parent` (nullptr: a root
    // object). The first form keeps the root's local pose as built, the second
    // sets its world position and rotation. Awake/on_enable of the new tree
    // run before this returns (when it is active in the hierarchy; inside a
    // scene builder they run with the scene's, after the builder).
    Object& instantiate(const Template& object_template, Object* parent = nullptr);
    Object& instantiate(const Template& object_template, Object* parent, Vec3 world_position, Quat world_rotation);
    // Root objects in sibling order (kept ones included).
    const std::vector<Object*>& root_objects() const { return roots_; }
    // First object with that name that is active in the hierarchy, in
    // creation order; nullptr if none.
    Object* find_object(std::string_view name) const;
    std::vector<Object*> find_objects_with_tag(std::string_view tag) const;
    // Components of type T on live objects that are active in the hierarchy,
    // in creation order.
    template <typename T>
    T* find_component() const {
        for (Object* o : objects_)
            if (!o->destroying() && o->active_in_hierarchy())
                if (T* c = o->get_component<T>()) return c;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> find_components() const {
        std::vector<T*> found;
        for (Object* o : objects_)
            if (!o->destroying() && o->active_in_hierarchy()) o->append_components(found);
        return found;
    }
    // The mesh renderers on live objects active in the hierarchy, in the
    // order find_components<MeshRenderer>() gives, from the renderers' own
    // list rather than a walk over every object (a scene of thousands of
    // UI objects holds a handful of meshes).
    std::vector<MeshRenderer*> find_mesh_renderers() const;
    // Called by a MeshRenderer as it joins and leaves the World.
    void add_mesh_renderer(MeshRenderer& renderer) { mesh_renderers_.push_back(&renderer); }
    void remove_mesh_renderer(MeshRenderer& renderer);
    int object_count() const { return static_cast<int>(objects_.size()); }

    // ---- Scenes ----
    void register_scene(int index, SceneBuilder builder);
    bool has_scene(int index) const { return scenes_.has_scene(index); }
    // Requests a load at the end of this frame. An unknown index is an error
    // (logged; nothing changes). When several loads are requested in one
    // frame the last one wins; earlier async handles then report done with it.
    base::Status load_scene(int index);
    std::shared_ptr<const SceneLoad> load_scene_async(int index);
    // The index of the scene last loaded; -1 before the first load.
    int active_scene() const { return scenes_.active_scene(); }
    // Builds scene `index` right now, outside the frame loop (app start-up and
    // tests): the same steps as phase 7. Called from inside a frame, a hook
    // the engine is running or a builder, it would free the caller, so it is
    // then a load_scene request (see the frame order for when it takes effect).
    base::Status load_scene_now(int index);

    // ---- Frame ----
    // Runs one frame covering `delta_seconds` (see the frame order above).
    void run_frame(float delta_seconds);
    // Convenience for tests: `frames` frames of `delta_seconds` each.
    void run_frames(int frames, float delta_seconds);
    // Runs frames of `delta_seconds` until `seconds` of clock time have passed.
    void run_for(float seconds, float delta_seconds);

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    float delta_time() const { return clock_.delta_time(); }
    float time() const { return clock_.time(); }

    // Platform hooks run at the start of every frame (phase 2), in the order
    // added. One added during the phase first runs next frame; one removed
    // during the phase (by itself or another) does not run again.
    FramePumpId add_frame_pump(std::function<void()> pump);
    void remove_frame_pump(FramePumpId id);

    // Passes run at the very end of every frame (phase 9), in the order added;
    // the renderer registers here. The same add/remove rules as frame pumps.
    PresentPassId add_present_pass(std::function<void()> pass);
    void remove_present_pass(PresentPassId id);

    // ---- Input and pointers ----
    Input& input() { return input_; }
    GazePointer& gaze_pointer() { return pointer_events_.gaze_pointer(); }
    MousePointer& mouse_pointer() { return pointer_events_.mouse_pointer(); }
    // Which pointer is acting, and whether it may dwell (pointer_events.h).
    PointerEvents& pointer_events() { return pointer_events_; }
    const PointerEvents& pointer_events() const { return pointer_events_; }
    // The input field that takes the typed text (after the pointers).
    TextFocus& text_focus() { return text_focus_; }
    // What a pointer along `ray` meets first as it is drawn: the front-most
    // control (see pointer_hits.h). The controller ray and any other pointer
    // outside the gaze and mouse ask here, so they take what the user sees.
    std::optional<RayHit> pointer_hit(const Ray& ray, float max_distance = 1000.0f,
                                      std::uint32_t layer_mask = kAllLayers) const {
        return pointer_hits_.along(ray, max_distance, layer_mask);
    }
    // The same through a screen point, as the mouse meets it: the overlays,
    // then the main camera's ray through that point.
    std::optional<RayHit> pointer_hit_at(Vec2 screen_point, float max_distance = 1000.0f,
                                         std::uint32_t layer_mask = kAllLayers) const {
        return pointer_hits_.at_screen(screen_point, camera_registry_.main_camera(), screen_size_, max_distance,
                                       layer_mask);
    }

    // ---- UI layout (ui_layout.h) ----
    // The frame's layout: brought up to date in the input phase, before the
    // pointers; right before drawing the render layer's UI pass calls
    // lay_out_ui for the screen it draws on. Each lays out again only what
    // changed since the pass before (UiLayout::refresh).
    const UiLayout& ui_layout() const { return ui_layout_; }
    void lay_out_ui(Vec2 screen_size) { refresh_ui_layout(screen_size); }
    // Counts changes to which objects and components exist, are active or
    // enabled, and where they hang.
    std::uint64_t ui_structure_revision() const { return ui_structure_revision_; }

    // ---- Physics (physics_queries.h) ----
    PhysicsQueries& physics() { return physics_; }
    const PhysicsQueries& physics() const { return physics_; }
    std::optional<RayHit> ray_cast(const Ray& ray, float max_distance = 1e30f,
                                   std::uint32_t layer_mask = kAllLayers) const {
        return physics_.ray_cast(ray, max_distance, layer_mask);
    }
    std::vector<RayHit> ray_cast_all(const Ray& ray, float max_distance = 1e30f,
                                     std::uint32_t layer_mask = kAllLayers) const {
        return physics_.ray_cast_all(ray, max_distance, layer_mask);
    }

    // ---- Cameras (camera_registry.h) and screen ----
    CameraRegistry& camera_registry() { return camera_registry_; }
    const CameraRegistry& camera_registry() const { return camera_registry_; }
    std::vector<Camera*> cameras() const { return camera_registry_.cameras(); }
    Camera* main_camera() const { return camera_registry_.main_camera(); }
    Vec2 screen_size() const { return screen_size_; }
    void set_screen_size(Vec2 pixels) { screen_size_ = pixels; }

    // ---- Application ----
    // The app loop ends at the end of the current frame.
    void request_quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    Scheduler& scheduler() { return *scheduler_; }

private:
    friend class Object;
    friend class Component;

    // Called by Object and Component.
    void register_component(Component& component);
    void on_active_changed(Object& object, bool was_active_in_hierarchy);
    void on_component_enabled_changed(Component& component);
    void request_destroy(Object& object);
    void request_destroy(Component& component);
    void subscribe_scene_loaded(Component& component, bool subscribe);
    bool building() const { return build_depth_ > 0; }

    void wake(const std::vector<Component*>& components);
    void finish_build();  // wakes what the outermost build made
    void collect_subtree(Object& object, std::vector<Object*>& out);
    void compact();
    void run_starts();
    void run_pumps();
    void run_input();
    void run_updates();
    void join_updates(Component& component);  // it may be updated from now on
    void run_destroys();
    void run_scene_load();
    void build_scene(int index);  // runs the builder and wakes what it made
    void destroy_now(Object& object);
    void destroy_component_now(Component& component);
    // Counts a change to what exists, is active or enabled or where it hangs
    // (ui_structure_revision), and stamps the objects it touched with it:
    // the object whose state changed and the parent whose children did.
    void note_ui_change(Object* object, Object* also = nullptr);
    // Tells the physics queries when a component that makes objects UI (a
    // rect or a canvas) comes or goes.
    void note_ui_placement(const Component& component);
    // Brings the layout up to date, handing it the changes noted since its
    // last pass, and starts a new list.
    void refresh_ui_layout(Vec2 screen_size);

    Clock clock_;
    std::unique_ptr<Scheduler> scheduler_;
    Input input_;
    PhysicsQueries physics_;
    CameraRegistry camera_registry_;
    UiLayout ui_layout_;
    PointerHits pointer_hits_;
    PointerEvents pointer_events_;
    TextFocus text_focus_;
    SceneLoader scenes_;
    HookList pumps_;
    HookList present_passes_;
    Vec2 screen_size_{1280.0f, 720.0f};
    std::uint64_t ui_structure_revision_ = 0;
    // What note_ui_change noted since the layout's last pass (bounded: past
    // the bound the layout is told the list is incomplete).
    std::vector<UiChange> ui_changes_;
    bool ui_changes_complete_ = true;

    std::vector<std::unique_ptr<Object>> owned_;  // every live object
    std::vector<Object*> objects_;                // creation order
    std::vector<Object*> roots_;                  // sibling order of root objects
    std::vector<Component*> components_;          // creation order
    // The components to update, in creation order: started, enabled on an
    // active object, and not yet found to keep the default update. A
    // component leaves when it is found otherwise at its turn and joins
    // again (joining_) when it is started or enabled; a scene of thousands
    // of hidden objects then costs the update phase nothing.
    std::vector<Component*> updaters_;
    struct Joining {
        std::uint64_t order;
        Weak<Component> component;
    };
    // The heap's order: the component created first on top.
    static bool joins_later(const Joining& a, const Joining& b) { return a.order > b.order; }
    std::vector<Joining> joining_;  // a min-heap by order during the update phase
    bool updating_ = false;
    std::uint64_t update_order_ = 0;  // of the component whose turn it is in the update phase
    std::uint64_t next_component_order_ = 1;
    std::vector<MeshRenderer*> mesh_renderers_;   // in the order they joined
    std::vector<Weak<Component>> pending_start_;
    std::vector<Component*> build_queue_;         // created during a build, woken after it
    std::vector<Weak<Object>> destroy_objects_;
    std::vector<Weak<Component>> destroy_components_;
    std::uint64_t next_creation_order_ = 1;
    int build_depth_ = 0;
    int engine_call_depth_ = 0;  // frames, loads and hook dispatches on the stack
    bool quit_requested_ = false;
};

}  // namespace engine
