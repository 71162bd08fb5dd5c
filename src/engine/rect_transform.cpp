/*
 * Derives a rectangle's size from its anchors and its parent, and turns its anchored position into
 * the Transform's local position. Sizes are worked out on each call by walking up the parents, so
 * they follow changes at once. The local position is stored, and reflects the anchors, pivots and
 * parent size as they were when apply_layout ran.
 */
#include "engine/rect_transform.h"

#include "engine/object.h"

namespace engine {
namespace {

// Looks at the direct parent only; a plain object in between cuts the rectangle off from those
// above it.
const RectTransform* parent_rect(const Component& component) {
    Object* parent = component.object().parent();
    return parent ? parent->get_component<RectTransform>() : nullptr;
}

}  // namespace

// With a parent 200 wide, anchors at 0.25 and 0.75 and a size_delta of 10, the width is 100 + 10 =
// 110. Equal anchors make the span zero, so size_delta is then the whole width.
float RectTransform::rect_width() const {
    const RectTransform* parent = parent_rect(*this);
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
    // Solves the size formula for size_delta, which may turn negative: a width of 80 over a span
    // of 100 stores -20.
    size_delta = size - span;
}

void RectTransform::set_anchored_position(Vec2 position) {
    anchored_position_ = position;
    apply_layout();
}

float RectTransform::anchored_z() const { return transform().local_position().z; }

void RectTransform::set_anchored_position_3d(Vec3 position) {
    Vec3 local = transform().local_position();
    // Sets z first, because apply_layout keeps the z it finds and replaces only x and y.
    transform().set_local_position({local.x, local.y, position.z});
    set_anchored_position({position.x, position.y});
}

Vec3 RectTransform::anchored_position_3d() const {
    return {anchored_position_.x, anchored_position_.y, anchored_z()};
}

Vec3 RectTransform::world_position() const { return transform().position(); }

void RectTransform::apply_layout() {
    // The anchor reference point is the pivot-weighted point between the
    // anchors, in the parent's coordinates (whose origin is the parent's pivot).
    Vec2 reference{0.0f, 0.0f};
    if (const RectTransform* parent = parent_rect(*this)) {
        float w = parent->rect_width();
        float h = parent->rect_height();
        Vec2 anchor{anchor_min.x + (anchor_max.x - anchor_min.x) * pivot.x,
                    anchor_min.y + (anchor_max.y - anchor_min.y) * pivot.y};
        // With a parent 200 wide, its pivot at 0.5 and both anchors at 1, the reference x is 100;
        // an anchored x of -10 then gives a local x of 90.
        reference = {(anchor.x - parent->pivot.x) * w, (anchor.y - parent->pivot.y) * h};
    }
    Vec3 local = transform().local_position();
    transform().set_local_position({reference.x + anchored_position_.x, reference.y + anchored_position_.y, local.z});
}

}  // namespace engine
