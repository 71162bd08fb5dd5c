/*
 * Carries out the object tree's operations: activity, sibling order, reparenting, component
 * attachment and messages by name. Siblings sit in the parent's child list or, for a root, in the
 * world's root list, and sibling_list picks the one that applies. Activity is cached per object,
 * so a change of flag or parent must be followed by forget_activity before the new state is read.
 * set_active and set_parent note the old activity first and hand it to the World once the change
 * is made.
 */
#include "engine/object.h"

#include <algorithm>

#include "base/log.h"
#include "base/text.h"
#include "engine/rect_transform.h"
#include "engine/world.h"

namespace engine {

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

Object::~Object() = default;

void Object::set_layer(int layer) { layer_ = std::clamp(layer, 0, 31); }

bool Object::active_in_hierarchy() const {
    // Kept until this object's flag or parent or an ancestor's changes
    // (forget_activity): the colliders and the layout ask each frame for
    // thousands of objects, most of them deep in one tree.
    if (!active_known_) {
        // Asking the parent fills its cache too, so later queries from its other children stop
        // there.
        active_cached_ = active_self_ && (!parent_ || parent_->active_in_hierarchy());
        active_known_ = true;
    }
    return active_cached_;
}

void Object::forget_activity() {
    // Only a childless object may stop early. An unknown value here does not mean the children's
    // are unknown: a child whose own flag is off caches false without asking its parent.
    if (!active_known_ && children_.empty()) return;
    active_known_ = false;
    for (Object* child : children_) child->forget_activity();
}

void Object::set_active(bool active) {
    if (active_self_ == active) return;
    bool was_active = active_in_hierarchy();
    // The pointers leave it while it can still hear their exits.
    if (was_active && !active) world_->pointer_events().release(*this);
    if (active_self_ == active) return;  // an exit handler set it already
    // Read again, because an exit handler may have changed an ancestor's state in the meantime.
    was_active = active_in_hierarchy();
    active_self_ = active;
    // Must follow the flag's change and precede the World's call, or activity read there would
    // still be the old one.
    forget_activity();
    world_->on_active_changed(*this, was_active);
}

Object& Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

Object* Object::child(int index) const {
    if (index < 0 || index >= child_count()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

Object* Object::find_child(std::string_view name) const {
    for (Object* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

Object* Object::find_path(std::string_view path) const {
    const Object* current = this;
    for (const std::string& part : base::split(path, '/')) {
        // Empty parts are skipped, so "/Panel//Title" finds the same object as "Panel/Title", and
        // an empty path gives this object itself.
        if (part.empty()) continue;
        current = current->find_child(part);
        if (!current) return nullptr;
    }
    return const_cast<Object*>(current);
}

// An object is not its own descendant, which is why set_parent tests for itself separately.
bool Object::is_descendant_of(const Object& ancestor) const {
    for (const Object* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

std::vector<Object*>& Object::sibling_list() { return parent_ ? parent_->children_ : world_->roots_; }

int Object::sibling_index() const {
    const std::vector<Object*>& list = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Object::set_sibling_index(int index) {
    std::vector<Object*>& list = sibling_list();
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // The object is already out of the list, so the index counts places among the others: in A, B,
    // C, moving A to 5 clamps to 2 and gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    world_->note_ui_change(this, parent_);
}

// The large index relies on the clamp to land at the end.
void Object::set_as_last_sibling() { set_sibling_index(1 << 30); }
void Object::set_as_first_sibling() { set_sibling_index(0); }

bool Object::set_parent(Object* new_parent, bool keep_world_pose) {
    if (new_parent == parent_) return true;
    // Accepting itself or a descendant would close a loop in the parent links, and the walks up to
    // the root would never end.
    if (new_parent && (new_parent == this || new_parent->is_descendant_of(*this) || &new_parent->world() != world_)) {
        base::log_warning("cannot make \"" + (new_parent ? new_parent->name_ : std::string()) + "\" the parent of \"" +
                          name_ + "\"");
        return false;
    }
    // Moved under an inactive object it goes inactive: the pointers leave it
    // first, while it can still hear their exits.
    if (new_parent && !new_parent->active_in_hierarchy() && active_in_hierarchy())
        world_->pointer_events().release(*this);
    // The world pose is read while the old parent is still linked; after the relinking it would be
    // worked out from the new one.
    Vec3 position = transform_.position();
    Quat rotation = transform_.rotation();
    Vec3 scale = transform_.lossy_scale();
    bool was_active = active_in_hierarchy();
    RectTransform* rect = get_component<RectTransform>();
    if (rect) rect->before_parent_change();

    // sibling_list follows parent_, so the old list is fetched before parent_ changes, and the
    // later call gives the new one.
    std::vector<Object*>& old_list = sibling_list();
    old_list.erase(std::remove(old_list.begin(), old_list.end(), this), old_list.end());
    Object* old_parent = parent_;
    parent_ = new_parent;
    forget_activity();
    world_->note_ui_change(this, old_parent);  // and the children it left
    world_->physics().note_ui_placement_change();  // whether it is under a canvas
    sibling_list().push_back(this);
    // An object moved under a dying parent has to go with it; one already being destroyed is not
    // asked again.
    if (new_parent && new_parent->destroying_ && !destroying_) destroy();

    if (keep_world_pose) {
        transform_.set_position(position);
        transform_.set_rotation(rotation);
        Vec3 parent_scale = new_parent ? new_parent->transform_.lossy_scale() : Vec3::one();
        // Dividing by the parent's scale gives the local one: world 6 under parent 3 becomes 2. A
        // parent axis of 0 yields 0 instead of a division by zero.
        auto safe = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
        transform_.set_local_scale({safe(scale.x, parent_scale.x), safe(scale.y, parent_scale.y),
                                    safe(scale.z, parent_scale.z)});
    }
    if (rect) rect->after_parent_change(keep_world_pose);
    // Comes last, so hooks run with the links and the pose already in their final state.
    world_->on_active_changed(*this, was_active);
    return true;
}

void Object::keep_across_loads() { root().keep_across_loads_ = true; }

bool Object::kept_across_loads() const {
    const Object* o = this;
    while (o->parent_) o = o->parent_;
    // The mark is read from the current root alone, so an object moved into another tree follows
    // that tree's mark.
    return o->keep_across_loads_;
}

void Object::destroy() {
    if (destroying_) return;
    world_->request_destroy(*this);
}

Component* Object::component(int index) const {
    if (index < 0 || index >= component_count()) return nullptr;
    return components_[static_cast<size_t>(index)].get();
}

void Object::attach(std::unique_ptr<Component> component) {
    Component& ref = *component;
    ref.object_ = this;
    // Set before registration, so the World and get_component see a component added to a dying
    // object as dying too.
    if (destroying_) ref.destroying_ = true;
    components_.push_back(std::move(component));
    world_->register_component(ref);
}

int Object::send_message(std::string_view method) {
    int receivers = 0;
    if (!destroying_ && active_in_hierarchy()) {
        // A called method may add or destroy components. The copy keeps the loop valid and leaves
        // newcomers out of this round, and the weak handles let components that are gone be
        // skipped.
        std::vector<Weak<Component>> snapshot;
        snapshot.reserve(components_.size());
        for (const auto& c : components_) snapshot.emplace_back(c.get());
        for (const Weak<Component>& handle : snapshot) {
            Component* c = handle.get();
            if (!c || c->destroying()) continue;
            if (const MethodTable::Entry* entry = c->methods().find(method)) {
                entry->invoke(*c);
                ++receivers;
            }
        }
    }
    if (receivers == 0)
        base::log_debug("message \"" + std::string(method) + "\" to \"" + name_ + "\" has no receiver");
    return receivers;
}

}  // namespace engine
