#include "engine/world.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "base/text.h"
#include "engine/mesh_renderer.h"
#include "engine/scheduler.h"

namespace engine {
namespace {

// Destroy hooks may request further destroys; they are handled in rounds.
// A chain longer than this is a bug in a component, not a workload.
constexpr int kMaxDestroyRounds = 64;
constexpr int kMaxStartRounds = 16;

// Counts the engine calls on the stack that walk objects or run hooks, so that
// load_scene_now can tell when freeing objects at once would pull memory from
// under a running hook.
class EngineCallScope {
public:
    explicit EngineCallScope(int& depth) : depth_(depth) { ++depth_; }
    ~EngineCallScope() { --depth_; }
    EngineCallScope(const EngineCallScope&) = delete;
    EngineCallScope& operator=(const EngineCallScope&) = delete;

private:
    int& depth_;
};

}  // namespace

World::World()
    : scheduler_(std::make_unique<Scheduler>(clock_)),
      pointer_hits_(ui_layout_, physics_),
      pointer_events_(pointer_hits_, camera_registry_, input_) {}

World::~World() {
    EngineCallScope scope(engine_call_depth_);  // a load asked for by a destroy hook never runs
    pointer_events_.forget_rests();             // the whole World goes: no pointer exits to raise
    for (int round = 0; round < kMaxDestroyRounds && !roots_.empty(); ++round) {
        std::vector<Object*> roots = roots_;
        for (Object* root : roots) request_destroy(*root);
        run_destroys();
    }
    // Objects made by destroy hooks past the last round go without hooks.
    for (auto& owned : owned_) {
        for (auto& c : owned->components_) {
            scheduler_->forget(*c);
            c->on_world_leave();
            c->expire_life_token();
        }
        owned->expire_life_token();
    }
    scheduler_.reset();
}

// ---- Objects ----

Object& World::create_object(std::string name, Object* parent) {
    // Only the parent's list of children changes: the new object holds nothing yet.
    note_ui_change(nullptr, parent && &parent->world() == this ? parent : nullptr);
    auto owned = std::make_unique<Object>(*this, std::move(name));
    Object& object = *owned;
    object.creation_order_ = next_creation_order_++;
    object.scene_index_ = building() ? scenes_.building_scene() : scenes_.active_scene();
    owned_.push_back(std::move(owned));
    objects_.push_back(&object);
    if (parent && &parent->world() == this) {
        object.parent_ = parent;
        parent->children_.push_back(&object);
        if (parent->destroying_) object.destroy();
    } else {
        roots_.push_back(&object);
    }
    return object;
}

Object& World::instantiate(const Template& object_template, Object* parent) {
    ++build_depth_;
    Object& root = object_template(*this);
    if (parent) root.set_parent(parent, false);
    --build_depth_;
    finish_build();
    return root;
}

Object& World::instantiate(const Template& object_template, Object* parent, Vec3 world_position,
                           Quat world_rotation) {
    ++build_depth_;
    Object& root = object_template(*this);
    if (parent) root.set_parent(parent, false);
    root.transform().set_position(world_position);
    root.transform().set_rotation(world_rotation);
    --build_depth_;
    finish_build();
    return root;
}

Object* World::find_object(std::string_view name) const {
    for (Object* o : objects_)
        if (!o->destroying() && o->name() == name && o->active_in_hierarchy()) return o;
    return nullptr;
}

std::vector<Object*> World::find_objects_with_tag(std::string_view tag) const {
    std::vector<Object*> found;
    for (Object* o : objects_)
        if (!o->destroying() && o->tag() == tag && o->active_in_hierarchy()) found.push_back(o);
    return found;
}

std::vector<MeshRenderer*> World::find_mesh_renderers() const {
    std::vector<MeshRenderer*> found;
    for (MeshRenderer* renderer : mesh_renderers_) {
        const Object& object = renderer->object();
        if (!renderer->destroying() && !object.destroying() && object.active_in_hierarchy()) found.push_back(renderer);
    }
    // Objects in creation order; one object's renderers stay in the order
    // they were added, as they joined.
    std::stable_sort(found.begin(), found.end(), [](const MeshRenderer* a, const MeshRenderer* b) {
        return a->object().creation_order_ < b->object().creation_order_;
    });
    return found;
}

void World::remove_mesh_renderer(MeshRenderer& renderer) { std::erase(mesh_renderers_, &renderer); }

void World::note_ui_change(Object* object, Object* also) {
    ++ui_structure_revision_;
    for (Object* o : {object, also})
        if (o) o->ui_stamp_ = ui_structure_revision_;
    // A scene's build notes thousands; the layout then starts over anyway.
    constexpr std::size_t kKeptChanges = 256;
    if (!ui_changes_complete_) return;
    if (ui_changes_.size() + 2 > kKeptChanges) {
        ui_changes_complete_ = false;
        ui_changes_.clear();
        return;
    }
    if (object) ui_changes_.push_back({object, Weak<Object>(object), true});
    if (also) ui_changes_.push_back({also, Weak<Object>(also), false});
}

void World::refresh_ui_layout(Vec2 screen_size) {
    ui_layout_.refresh(roots_, screen_size, ui_structure_revision_, UiChanges{&ui_changes_, ui_changes_complete_});
    ui_changes_.clear();
    ui_changes_complete_ = true;
}

void World::note_ui_placement(const Component& component) {
    const UiRole role = component.ui_role();
    if (role == UiRole::RectTransform || role == UiRole::Canvas) physics_.note_ui_placement_change();
}

// ---- Lifecycle ----

void World::register_component(Component& component) {
    note_ui_change(&component.object());
    component.object().ui_roles_ |= ui_role_bit(component.ui_role());
    note_ui_placement(component);
    components_.push_back(&component);
    component.order_ = next_component_order_++;
    component.on_world_join();
    if (building()) {
        component.pending_build_ = true;
        build_queue_.push_back(&component);
    } else if (component.object().active_in_hierarchy()) {
        wake({&component});
    }
}

void World::finish_build() {
    if (building()) return;  // an inner build: the outermost one wakes everything
    std::vector<Component*> queue = std::move(build_queue_);
    build_queue_.clear();
    for (Component* c : queue) c->pending_build_ = false;
    wake(queue);
}

void World::wake(const std::vector<Component*>& components) {
    EngineCallScope scope(engine_call_depth_);
    // Components are never freed during a frame's hooks (destroy is
    // deferred), so plain pointers stay valid for this walk.
    for (Component* c : components) {
        if (c->awoken_ || c->destroying_ || c->pending_build_ || !c->object().active_in_hierarchy()) continue;
        c->awoken_ = true;
        c->awake();
    }
    for (Component* c : components) {
        if (!c->awoken_ || c->destroying_ || c->pending_build_ || !c->enabled_ || c->enable_delivered_ ||
            !c->object().active_in_hierarchy())
            continue;
        c->enable_delivered_ = true;
        join_updates(*c);
        c->on_enable();
        if (!c->started_) pending_start_.emplace_back(c);
    }
}

void World::collect_subtree(Object& object, std::vector<Object*>& out) {
    out.push_back(&object);
    for (Object* child : object.children_) collect_subtree(*child, out);
}

void World::on_active_changed(Object& object, bool was_active_in_hierarchy) {
    note_ui_change(&object, object.parent_);
    bool now_active = object.active_in_hierarchy();
    if (now_active == was_active_in_hierarchy) return;
    EngineCallScope scope(engine_call_depth_);
    std::vector<Object*> subtree;
    collect_subtree(object, subtree);
    std::vector<Component*> components;
    for (Object* o : subtree)
        for (auto& c : o->components_) components.push_back(c.get());
    if (now_active) {
        wake(components);
        return;
    }
    for (Component* c : components) {
        if (c->enable_delivered_) {
            c->enable_delivered_ = false;
            c->on_disable();
        }
    }
    for (Component* c : components) scheduler_->stop_all(*c);
}

void World::on_component_enabled_changed(Component& component) {
    // A canvas switched on or off adds or takes a nested canvas out of its
    // parent's: the parent changed too.
    note_ui_change(&component.object(), component.object().parent_);
    if (!component.object().active_in_hierarchy() || component.destroying_) return;
    EngineCallScope scope(engine_call_depth_);
    if (component.enabled_) {
        wake({&component});
    } else if (component.enable_delivered_) {
        component.enable_delivered_ = false;
        component.on_disable();
    }
}

void World::request_destroy(Object& object) {
    note_ui_change(&object, object.parent_);
    if (object.destroying_) return;
    // The pointers leave it while it can still hear their exits.
    pointer_events_.release(object);
    if (object.destroying_) return;  // an exit handler destroyed it already
    std::vector<Object*> subtree;
    collect_subtree(object, subtree);
    for (Object* o : subtree) {
        o->destroying_ = true;
        for (auto& c : o->components_) c->destroying_ = true;
    }
    physics_.note_ui_placement_change();  // its rects and canvases are no longer found
    destroy_objects_.emplace_back(&object);
}

void World::request_destroy(Component& component) {
    note_ui_change(&component.object(), component.object().parent_);
    if (component.destroying_) return;
    component.destroying_ = true;
    note_ui_placement(component);  // a rect or canvas being destroyed is no longer found
    destroy_components_.emplace_back(&component);
}

void World::subscribe_scene_loaded(Component& component, bool subscribe) { scenes_.subscribe(component, subscribe); }

void World::run_starts() {
    for (int round = 0; round < kMaxStartRounds && !pending_start_.empty(); ++round) {
        std::vector<Weak<Component>> pending = std::move(pending_start_);
        pending_start_.clear();
        for (const Weak<Component>& handle : pending) {
            Component* c = handle.get();
            if (!c || c->started_ || !c->enable_delivered_ || c->destroying_) continue;
            c->started_ = true;
            join_updates(*c);
            c->start();
        }
    }
}

void World::join_updates(Component& component) {
    if (component.in_updates_ || component.update_is_empty_ || !component.started_ || !component.enable_delivered_ ||
        component.destroying_)
        return;
    component.in_updates_ = true;
    joining_.push_back({component.order_, Weak<Component>(&component)});
    if (updating_) std::push_heap(joining_.begin(), joining_.end(), joins_later);
}

void World::run_updates() {
    // The list and the components joining it are walked together in
    // creation order, as one walk over every component would go: one that
    // becomes due during the phase is updated in this frame when its turn
    // is still to come, and from the next frame when it has passed.
    std::make_heap(joining_.begin(), joining_.end(), joins_later);
    updating_ = true;
    update_order_ = 0;
    // Its update, when it is still due; false when it leaves the list.
    const auto visit = [this](Component& c) {
        update_order_ = c.order_;
        if (c.destroying_ || !c.started_ || !c.enable_delivered_) {
            c.in_updates_ = false;
            return false;
        }
        c.update();
        if (!c.update_is_empty_) return true;
        c.in_updates_ = false;
        return false;
    };
    std::vector<Component*> joined;
    bool left = false;
    const size_t count = updaters_.size();
    size_t i = 0;
    for (;;) {
        while (i < count && !updaters_[i]) ++i;
        const std::uint64_t next_listed = i < count ? updaters_[i]->order_ : ~std::uint64_t{0};
        if (!joining_.empty() && joining_.front().order < next_listed) {
            std::pop_heap(joining_.begin(), joining_.end(), joins_later);
            const Joining next = joining_.back();
            joining_.pop_back();
            Component* c = next.component.get();
            if (!c) continue;
            // Its turn passed before it joined: from the next frame.
            if (next.order <= update_order_ || visit(*c)) joined.push_back(c);
            continue;
        }
        if (i >= count) break;
        if (!visit(*updaters_[i])) {
            updaters_[i] = nullptr;
            left = true;
        }
        ++i;
    }
    updating_ = false;
    if (left) std::erase(updaters_, nullptr);
    if (joined.empty()) return;
    const auto created_earlier = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
    std::sort(joined.begin(), joined.end(), created_earlier);
    const size_t middle = updaters_.size();
    updaters_.insert(updaters_.end(), joined.begin(), joined.end());
    std::inplace_merge(updaters_.begin(), updaters_.begin() + static_cast<std::ptrdiff_t>(middle), updaters_.end(),
                       created_earlier);
}

// ---- Destroy ----

void World::destroy_component_now(Component& component) {
    note_ui_change(&component.object(), component.object().parent_);
    if (component.enable_delivered_) {
        component.enable_delivered_ = false;
        component.on_disable();
    }
    if (component.awoken_) component.on_destroy();
    scheduler_->forget(component);
    if (component.subscribed_scene_loaded_) subscribe_scene_loaded(component, false);
    component.expire_life_token();
    component.on_world_leave();
    std::replace(components_.begin(), components_.end(), &component, static_cast<Component*>(nullptr));
    std::replace(updaters_.begin(), updaters_.end(), &component, static_cast<Component*>(nullptr));
    Object& object = component.object();
    note_ui_placement(component);  // before it is freed; the queries look again when next asked
    std::erase_if(object.components_, [&](const std::unique_ptr<Component>& c) { return c.get() == &component; });
    object.ui_roles_ = 0;
    for (const auto& c : object.components_) object.ui_roles_ |= ui_role_bit(c->ui_role());
}

void World::destroy_now(Object& object) {
    note_ui_change(&object, object.parent_);
    std::vector<Object*> subtree;
    collect_subtree(object, subtree);
    // Hooks first, while everything of the subtree still exists. A hook may add
    // components or children, or move children elsewhere: each object's list
    // is walked over a copy, and children made meanwhile have their own
    // destroy requests (their parent is dying).
    std::vector<Component*> components;
    for (Object* o : subtree) {
        components.clear();
        for (auto& c : o->components_) components.push_back(c.get());
        for (Component* c : components) {
            if (c->enable_delivered_) {
                c->enable_delivered_ = false;
                c->on_disable();
            }
            if (c->awoken_) {
                c->awoken_ = false;  // on_destroy once
                c->on_destroy();
            }
        }
    }
    for (Object* o : subtree) {
        components.clear();
        for (auto& c : o->components_) components.push_back(c.get());
        for (Component* c : components) {
            scheduler_->forget(*c);
            if (c->subscribed_scene_loaded_) subscribe_scene_loaded(*c, false);
            c->on_world_leave();
            c->expire_life_token();
        }
        o->expire_life_token();
    }
    // Out of every list that outlives this destroy: the root's siblings, and
    // the new parent (or the root list) of a child that a hook moved out of
    // the tree. Children still under a dying parent are freed with it.
    for (Object* o : subtree) {
        if (o != &object && o->parent_ && o->parent_->life_token().expired()) continue;
        std::vector<Object*>& siblings = o->sibling_list();
        siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
        o->parent_ = nullptr;
        o->forget_activity();
    }
}

void World::compact() {
    std::erase(components_, nullptr);
    std::erase_if(components_, [](Component* c) { return !c->life_token().lock(); });
    std::erase(updaters_, nullptr);
    std::erase_if(updaters_, [](Component* c) { return !c->life_token().lock(); });
    std::erase_if(objects_, [](Object* o) { return !o->life_token().lock(); });
    // Freed last: hooks are done and every handle already reads as absent.
    std::erase_if(owned_, [](const std::unique_ptr<Object>& o) { return !o->life_token().lock(); });
}

void World::run_destroys() {
    bool any = false;
    for (int round = 0; round < kMaxDestroyRounds; ++round) {
        if (destroy_objects_.empty() && destroy_components_.empty()) break;
        any = true;
        std::vector<Weak<Component>> components = std::move(destroy_components_);
        destroy_components_.clear();
        for (const Weak<Component>& handle : components)
            if (Component* c = handle.get()) destroy_component_now(*c);
        std::vector<Weak<Object>> objects = std::move(destroy_objects_);
        destroy_objects_.clear();
        for (const Weak<Object>& handle : objects)
            if (Object* o = handle.get()) destroy_now(*o);
    }
    if (!destroy_objects_.empty() || !destroy_components_.empty())
        base::log_error("destroy requests still pending after " + base::format_int(kMaxDestroyRounds) + " rounds");
    if (any) compact();
}

// ---- Scenes ----

void World::register_scene(int index, SceneBuilder builder) { scenes_.register_scene(index, std::move(builder)); }

base::Status World::load_scene(int index) { return scenes_.request(index); }

std::shared_ptr<const SceneLoad> World::load_scene_async(int index) { return scenes_.request_async(index); }

base::Status World::load_scene_now(int index) {
    if (base::Status requested = scenes_.request(index); !requested.ok()) return requested;
    if (engine_call_depth_ > 0 || building()) {
        // Called from a hook or a builder: the objects it would destroy include the caller.
        base::log_debug("scene " + base::format_int(index) + " loads at the end of the frame (requested from a hook or builder)");
        return {};
    }
    run_scene_load();
    return {};
}

void World::run_scene_load() {
    // The handles this load completes; a request made by its hooks is a later load.
    std::optional<SceneLoader::Taken> taken = scenes_.take_request();
    if (!taken) return;
    EngineCallScope scope(engine_call_depth_);
    // A key held now was pressed for the old scene; its release must not act in the new one.
    input_.end_key_presses();
    // Destroy hooks may make objects of the old scene; they go too, in later rounds.
    for (int round = 0; round < kMaxDestroyRounds; ++round) {
        bool old_scene_left = false;
        std::vector<Object*> roots = roots_;
        for (Object* root : roots) {
            if (root->keep_across_loads_) continue;
            request_destroy(*root);
            old_scene_left = true;
        }
        run_destroys();  // with any destroy requested before the load
        if (!old_scene_left) break;
    }
    build_scene(taken->index);
    SceneLoader::complete(taken->loads);
    scenes_.notify_loaded(taken->index);
    // A singleton duplicate of the new scene goes now, before the scene's first frame.
    run_destroys();
}

void World::build_scene(int index) {
    ++build_depth_;
    scenes_.begin_build(index);
    SceneBuilder builder = scenes_.builder(index);
    builder(*this);
    scenes_.end_build(index);
    --build_depth_;
    finish_build();
}

// ---- Frame ----

void World::run_frame(float delta_seconds) {
    EngineCallScope scope(engine_call_depth_);
    clock_.advance(delta_seconds);
    run_starts();
    run_pumps();
    run_input();
    run_updates();
    physics_.run_triggers();
    scheduler_->run_due();
    run_destroys();
    run_scene_load();
    present_passes_.run();
}

void World::run_frames(int frames, float delta_seconds) {
    for (int i = 0; i < frames; ++i) run_frame(delta_seconds);
}

void World::run_for(float seconds, float delta_seconds) {
    if (delta_seconds <= 0.0f) return;
    double end = clock_.time_precise() + seconds;
    // Bounded: a second of time at the smallest sensible delta is far below this.
    for (int i = 0; i < 10'000'000 && clock_.time_precise() + 1e-9 < end; ++i) run_frame(delta_seconds);
}

FramePumpId World::add_frame_pump(std::function<void()> pump) { return pumps_.add(std::move(pump)); }

void World::remove_frame_pump(FramePumpId id) { pumps_.remove(id); }

void World::run_pumps() { pumps_.run(); }

PresentPassId World::add_present_pass(std::function<void()> pass) { return present_passes_.add(std::move(pass)); }

void World::remove_present_pass(PresentPassId id) { present_passes_.remove(id); }

// ---- Input ----

void World::run_input() {
    input_.begin_frame();
    // Pointers meet the UI where this frame's layout puts it. The last
    // frame's drawing pass left a layout: only what changed since (or
    // everything, after a change to what exists or where it hangs) is laid
    // out again.
    refresh_ui_layout(screen_size_);
    pointer_events_.update(screen_size_);
    text_focus_.update(input_, pointer_events_.mouse_pointer());
}

}  // namespace engine
