// The UI draws a rectangle where its anchored position puts it, while the bars
// and the panel stack place and move objects by their transforms. These keep
// the two in step: after a transform move, the anchored position is derived
// again so the drawing follows.
#pragma once

#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/transform.h"

namespace catalogue {

// The anchored position that gives the object's current local position.
inline void sync_anchored_position(engine::Object& object) {
    engine::RectTransform* rect = object.get_component<engine::RectTransform>();
    if (!rect) return;
    const engine::Vec3 local = object.transform().local_position();
    rect->set_anchored_position({0.0f, 0.0f});
    const engine::Vec3 reference = object.transform().local_position();
    rect->set_anchored_position_3d({local.x - reference.x, local.y - reference.y, local.z});
}

inline void set_local_position(engine::Object& object, engine::Vec3 position) {
    object.transform().set_local_position(position);
    sync_anchored_position(object);
}

inline void set_world_position(engine::Object& object, engine::Vec3 position) {
    object.transform().set_position(position);
    sync_anchored_position(object);
}

// Puts `object`'s pivot at `place` of a layout `layout_height` high (from its
// centre, y up) that hangs from the top of the parent: a canvas taller than
// its layout keeps what stands under the logo under it, and the extra height
// goes to the foot of the window.
inline void hang(engine::Object& object, engine::Vec2 place, float layout_height) {
    engine::RectTransform& rect = *object.get_component<engine::RectTransform>();
    const engine::Vec2 size = rect.rect_size();
    rect.anchor_min = rect.anchor_max = {0.5f, 1.0f};
    rect.size_delta = size;
    rect.set_anchored_position({place.x, place.y - layout_height / 2.0f});
}

}  // namespace catalogue
