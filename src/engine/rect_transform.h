// RectTransform: the UI layout of an object inside its parent's rectangle -
// anchors, pivot, anchored position and size - and the width and height that
// follow from them. It writes the object's local position from the layout when
// asked; nothing else of UI rendering is here.
#pragma once

#include "engine/component.h"
#include "engine/vec.h"

namespace engine {

class RectTransform : public Component {
public:
    // Normalised points of the parent's rectangle (0,0 bottom-left, 1,1 top-right).
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};          // normalised point of this rectangle it is placed by
    Vec2 size_delta{100.0f, 100.0f}; // size beyond the anchors' span (the size when anchors meet)

    // The pivot's offset from the anchor reference point, in parent units;
    // z is the local z position. Setting it also moves the object.
    Vec2 anchored_position() const { return anchored_position_; }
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
    // Sets size_delta so that the rectangle gets this width / height.
    void set_size(Vec2 size);

    // The object's world position (the pivot's place in the world).
    Vec3 world_position() const;

    // Recomputes the object's local x, y from the layout (after a change of
    // anchors, pivot or the parent's size); the local z is kept.
    void apply_layout();

private:
    Vec2 anchored_position_{};
};

}  // namespace engine
