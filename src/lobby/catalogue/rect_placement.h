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

}  // namespace catalogue
