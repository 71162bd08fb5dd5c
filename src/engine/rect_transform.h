// RectTransform: the UI layout of an object inside its parent's rectangle -
// anchors, pivot, anchored position and size - and the width and height that
// follow from them. The object's local x, y are the place the layout gives it;
// UiLayout (ui_layout.h) lays every canvas out once a frame, and the setters
// here lay out at once what they change. Nothing of UI drawing is here.
#pragma once

#include "engine/component.h"
#include "engine/vec.h"

namespace engine {

class BoxCollider;
class Object;

class RectTransform : public Component {
public:
    UiRole ui_role() const override { return UiRole::RectTransform; }
    // Normalised points of the parent's rectangle (0,0 bottom-left, 1,1 top-right).
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};           // normalised point of this rectangle it is placed by
    Vec2 size_delta{100.0f, 100.0f};  // size beyond the anchors' span (the size when anchors meet)

    // The pivot's offset from the anchor reference point, in parent units;
    // z is the local z position. Setting it also moves the object. Moving the
    // object's transform directly (or giving it a new parent that keeps its
    // place) moves its anchored position with it, so the next layout keeps
    // the object where it was put.
    Vec2 anchored_position() const;
    void set_anchored_position(Vec2 position);
    float anchored_z() const;
    void set_anchored_position_3d(Vec3 position);
    Vec3 anchored_position_3d() const;

    // Current width and height: the parent rectangle's span between the
    // anchors plus size_delta. Without a parent RectTransform, the anchors
    // span nothing and the size is size_delta.
    float rect_width() const;
    float rect_height() const;
    Vec2 rect_size() const { return {rect_width(), rect_height()}; }
    // Sets size_delta so that the rectangle gets this width / height, and
    // lays out again what hangs in it (children's places, box colliders).
    void set_size(Vec2 size);

    // The object's world position (the pivot's place in the world).
    Vec3 world_position() const;

    // Places the object from its anchored position in its parent's rect as
    // it is now (after a change of anchors, pivot or the parent's size); the
    // local z is kept. Its box colliders take its rect.
    void apply_layout();
    // apply_layout on every RectTransform below this object, top down.
    void lay_out_children();

private:
    friend class UiCanvasPass;  // the layout pass (ui_layout.cpp)
    friend class Object;

    // Around a change of parent (Object::set_parent): a parent that keeps the
    // world pose keeps the place, against the new parent's anchors; otherwise
    // the anchored position is kept and the next layout places it.
    void before_parent_change();
    void after_parent_change(bool kept_world_pose);

    // The anchor reference point in the parent's coordinates (whose origin is
    // the parent's pivot), for a parent rect of `parent_size` and `parent_pivot`.
    Vec2 reference_in(Vec2 parent_size, Vec2 parent_pivot) const;
    Vec2 current_reference() const;
    // The anchored position the transform shows now (see anchored_position).
    Vec2 adopted_position() const;
    // Writes the local x, y for `reference` and fits the box colliders to `size`.
    void place(Vec2 reference, Vec2 size);
    // Fits the box colliders to a rect of `size` (a layout that keeps the
    // place it gave before does only this).
    void fit_boxes(Vec2 size);
    void fit_box(BoxCollider& box, Vec2 size) const;

    Vec2 anchored_position_{};
    // The reference point of the last placement. A new rect starts with the
    // parent's pivot (0, 0), so the x, y its object already has are its
    // anchored position.
    Vec2 reference_{};
    bool placed_ = true;   // false: anchored_position_ holds the place (after a change of parent)
    Vec2 scroll_shift_{};  // a scroll view's shift of its content (set by the layout pass)
};

}  // namespace engine
