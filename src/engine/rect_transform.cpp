/*
 * Turns anchors, pivot and size_delta into a size and a local x, y. Sizes are computed on demand
 * by recursing up through the parent rects; positions are written by place(), which first reads
 * back how far the transform stands from the last reference point, so a direct move survives the
 * next layout. placed_ tells which source counts: the transform while true, anchored_position_
 * while false.
 */
#include "engine/rect_transform.h"

#include "engine/collider.h"
#include "engine/object.h"

namespace engine {
namespace {

// Looks at the direct parent only, so a plain object in between cuts the chain of rects.
const RectTransform* parent_rect(const Component& component) {
    Object* parent = component.object().parent();
    return parent ? parent->get_component<RectTransform>() : nullptr;
}

}  // namespace

float RectTransform::rect_width() const {
    const RectTransform* parent = parent_rect(*this);
    // With a parent 800 wide, anchors at 0.25 and 0.75 and a size_delta of -20, the width is 400 -
    // 20 = 380.
    float span = parent ? parent->rect_width() * (anchor_max.x - anchor_min.x) : 0.0f;
    return span + size_delta.x;
}

float RectTransform::rect_height() const {
    const RectTransform* parent = parent_rect(*this);
    float span = parent ? parent->rect_height() * (anchor_max.y - anchor_min.y) : 0.0f;
    return span + size_delta.y;
}

void RectTransform::set_size(Vec2 size) {
    const RectTransform* parent = parent_rect(*this);
    Vec2 span = parent ? Vec2{parent->rect_width() * (anchor_max.x - anchor_min.x),
                              parent->rect_height() * (anchor_max.y - anchor_min.y)}
                       : Vec2::zero();
    size_delta = size - span;
    apply_layout();
    // Children's reference points and stretched sizes derive from this size.
    lay_out_children();
}

Vec2 RectTransform::reference_in(Vec2 parent_size, Vec2 parent_pivot) const {
    // The pivot picks the point between the anchors: 0.2 and 0.6 with pivot 0.5 give 0.4, which in
    // a parent 100 wide with pivot 0.5 lies at -10.
    const Vec2 anchor{anchor_min.x + (anchor_max.x - anchor_min.x) * pivot.x,
                      anchor_min.y + (anchor_max.y - anchor_min.y) * pivot.y};
    return Vec2{(anchor.x - parent_pivot.x) * parent_size.x, (anchor.y - parent_pivot.y) * parent_size.y} +
           scroll_shift_;
}

Vec2 RectTransform::current_reference() const {
    const RectTransform* parent = parent_rect(*this);
    if (!parent) return scroll_shift_;
    return reference_in(parent->rect_size(), parent->pivot);
}

Vec2 RectTransform::adopted_position() const {
    if (!placed_) return anchored_position_;
    const Vec3 local = transform().local_position();
    return Vec2{local.x, local.y} - reference_;
}

void RectTransform::before_parent_change() {
    // Must be read before placed_ is cleared, or a direct move of the transform would be lost.
    anchored_position_ = adopted_position();
    placed_ = false;
}

void RectTransform::after_parent_change(bool kept_world_pose) {
    if (!kept_world_pose) return;
    // The transform is left alone; only the point it is measured from changes.
    reference_ = current_reference();
    placed_ = true;
}

Vec2 RectTransform::anchored_position() const { return adopted_position(); }

void RectTransform::place(Vec2 reference, Vec2 size) {
    // Needs the old reference_, so it comes before the overwrite: local x 30 with reference 10
    // gives 20, and a new reference of 25 then puts x at 45.
    anchored_position_ = adopted_position();
    reference_ = reference;
    placed_ = true;
    const Vec3 local = transform().local_position();
    transform().set_local_position({reference.x + anchored_position_.x, reference.y + anchored_position_.y, local.z});
    fit_boxes(size);
}

void RectTransform::fit_boxes(Vec2 size) {
    // The box is the rect: centred on the rect's middle, which lies off the
    // pivot by the pivot's distance from the middle; its depth is kept.
    for (int i = 0; i < object().component_count(); ++i) {
        Component* c = object().component(i);
        if (!c || c->destroying() || c->ui_role() != UiRole::Collider) continue;
        if (auto* box = dynamic_cast<BoxCollider*>(c)) fit_box(*box, size);
    }
}

void RectTransform::fit_box(BoxCollider& box, Vec2 size) const {
    // A pivot x of 0 and a width of 100 put the centre at 50.
    box.center = {(0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y, box.center.z};
    box.size = {size.x, size.y, box.size.z};
}

void RectTransform::set_anchored_position(Vec2 position) {
    anchored_position_ = position;
    placed_ = false;  // the position given wins over where the transform was moved
    place(current_reference(), rect_size());
}

float RectTransform::anchored_z() const { return transform().local_position().z; }

void RectTransform::set_anchored_position_3d(Vec3 position) {
    Vec3 local = transform().local_position();
    // place() rereads the local z and carries it over when it writes x and y.
    transform().set_local_position({local.x, local.y, position.z});
    set_anchored_position({position.x, position.y});
}

Vec3 RectTransform::anchored_position_3d() const {
    const Vec2 at = anchored_position();
    return {at.x, at.y, anchored_z()};
}

Vec3 RectTransform::world_position() const { return transform().position(); }

void RectTransform::apply_layout() { place(current_reference(), rect_size()); }

void RectTransform::lay_out_children() {
    // A rect below a plain object lays out in nothing of this one's.
    for (Object* child : object().children())
        if (RectTransform* rect = child->get_component<RectTransform>()) {
            rect->apply_layout();
            rect->lay_out_children();
        }
}

}  // namespace engine
