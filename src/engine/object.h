// Object: one scene object - a name, a tag, a layer, the active flag, an
// ordered list of children, a Transform and its components. Objects are owned
// by their World; code holds Object& for the moment and Weak<Object> beyond it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/transform.h"
#include "engine/weak.h"

namespace engine {

class World;

class Object : public Tracked {
public:
    Object(World& world, std::string name);
    ~Object() override;

    World& world() const { return *world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Weak<Object> weak() { return Weak<Object>(this); }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    // Tags are free texts ("Untagged" by default; "MainCamera" marks the main camera).
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    // Layer 0..31 (default 0), matched against ray-cast layer masks.
    int layer() const { return layer_; }
    void set_layer(int layer);

    // ---- Active state ----
    // active_self is the object's own flag; active_in_hierarchy also needs
    // every ancestor active. Changing it runs on_enable/on_disable (and, the
    // first time, awake) on the affected enabled components of the subtree,
    // parents before children, each object's components in add order. Deactivation also ends the subtree's routines (delayed
    // calls are kept). Inactive objects get no update, no pointer events, no
    // messages and are not hit by ray casts.
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const;
    void set_active(bool active);

    // ---- Hierarchy ----
    Object* parent() const { return parent_; }
    // The root of this object's tree (itself for a root object).
    Object& root();
    int child_count() const { return static_cast<int>(children_.size()); }
    // Child by position in sibling order; nullptr when out of range.
    Object* child(int index) const;
    const std::vector<Object*>& children() const { return children_; }
    // First direct child with that exact name, in sibling order; nullptr if none.
    Object* find_child(std::string_view name) const;
    // Descendant by a "/"-separated path of names ("Panel/Title"); nullptr if none.
    Object* find_path(std::string_view path) const;
    bool is_descendant_of(const Object& ancestor) const;

    // Position among the parent's children (or among the root objects).
    int sibling_index() const;
    void set_sibling_index(int index);  // clamped to the valid range
    void set_as_last_sibling();
    void set_as_first_sibling();

    // Moves the object under `new_parent` (nullptr: becomes a root object) as
    // its last child. keep_world_pose: the world position, rotation and scale
    // stay as they were; otherwise the local values are kept. Refused (logged,
    // returns false) when new_parent is this object or one of its descendants,
    // or belongs to another World. Active-state changes that follow run hooks.
    bool set_parent(Object* new_parent, bool keep_world_pose = true);

    // ---- Scene membership ----
    // Objects of the scene being built belong to it; the others (made by a
    // component at run time) belong to the active scene. Objects marked to
    // survive keep living across loads; the mark applies to the whole tree of
    // the object's root (a child marked alone marks its root).
    void keep_across_loads();
    bool kept_across_loads() const;
    int scene_index() const { return scene_index_; }

    // ---- Destroy ----
    // Deferred to the end of the frame: the whole subtree is destroyed then
    // (on_disable/on_destroy run, parents before children). From this call
    // on, nothing of the subtree runs any more except those hooks.
    void destroy();
    bool destroying() const { return destroying_; }

    // ---- Components ----
    // Adds a component, constructed from `args`. On an object active in the
    // hierarchy (and outside a scene or template build) awake and on_enable
    // run before this returns.
    template <typename T, typename... Args>
    T& add_component(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "add_component takes a Component type");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }
    // The first component of type T (or derived from it) in add order,
    // skipping components being destroyed; nullptr if none.
    template <typename T>
    T* get_component() const {
        for (const auto& c : components_)
            if (!c->destroying())
                if (T* found = dynamic_cast<T*>(c.get())) return found;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> get_components() const {
        std::vector<T*> found;
        for (const auto& c : components_)
            if (!c->destroying())
                if (T* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
        return found;
    }
    // Self first, then descendants depth-first in sibling order. Inactive
    // objects are skipped unless include_inactive.
    template <typename T>
    T* get_component_in_children(bool include_inactive = false) {
        T* found = nullptr;
        visit_tree(include_inactive, [&](Object& o) {
            if (!found) found = o.get_component<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) {
        std::vector<T*> found;
        visit_tree(include_inactive, [&](Object& o) {
            o.append_components(found);
            return true;
        });
        return found;
    }
    // Appends this object's components of type T (as get_components).
    template <typename T>
    void append_components(std::vector<T*>& found) const {
        for (const auto& c : components_)
            if (!c->destroying())
                if (T* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
    }
    // Self first, then each ancestor up to the root.
    template <typename T>
    T* get_component_in_parent() {
        for (Object* o = this; o; o = o->parent_)
            if (T* found = o->get_component<T>()) return found;
        return nullptr;
    }
    int component_count() const { return static_cast<int>(components_.size()); }
    Component* component(int index) const;
    // What the UI layout keeps between passes: the World's UI revision
    // (World::ui_structure_revision) at the last change of which components
    // this object holds or has enabled, whether it is active, or which
    // children it holds; and the roles of its components, one bit each
    // (ui_role_bit), possibly of some being destroyed.
    std::uint64_t ui_stamp() const { return ui_stamp_; }
    std::uint32_t ui_roles() const { return ui_roles_; }

    // ---- Messages by method name ----
    // Runs the method of that name on every component of this object that
    // registers it (enabled or not), in add order, over a snapshot. Returns how
    // many ran. No receiver (or an inactive or dying object) is not an error:
    // a debug line "message \"X\" to \"Obj\" has no receiver" is logged.
    int send_message(std::string_view method);

private:
    friend class World;
    friend class Component;
    friend class PointerEvents;

    void attach(std::unique_ptr<Component> component);
    // This object's and its descendants' activity is to be worked out again
    // (its flag or its parent changed).
    void forget_activity();
    std::vector<Object*>& sibling_list();  // the parent's children, or the World's roots
    // Visits self then descendants depth-first; stops when `visit` returns false.
    template <typename F>
    bool visit_tree(bool include_inactive, F&& visit) {
        if (!include_inactive && !active_in_hierarchy()) return true;
        return visit_active_tree(include_inactive, visit);
    }
    // The same below an object known to be visited: a child is active in the
    // hierarchy when it is active itself (its parent is), so no walk to the
    // root per object.
    template <typename F>
    bool visit_active_tree(bool include_inactive, F& visit) {
        if (!visit(*this)) return false;
        for (Object* child : children_) {
            if (!include_inactive && !child->active_self_) continue;
            if (!child->visit_active_tree(include_inactive, visit)) return false;
        }
        return true;
    }

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool destroying_ = false;
    bool keep_across_loads_ = false;
    int scene_index_ = -1;
    std::uint64_t creation_order_ = 0;
    std::uint64_t ui_stamp_ = 0;
    std::uint32_t ui_roles_ = 0;
    // active_in_hierarchy, while active_known_.
    mutable bool active_known_ = false;
    mutable bool active_cached_ = false;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
};

}  // namespace engine
