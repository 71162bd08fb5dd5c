// Where an opened hotspot's pop-up stands in the world, for a test that turns
// the view to look at it.
#pragma once

#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/ImageGalleryControls.h"

namespace test_support {

// The middle of an object's rect in the world (its pivot may lie on an edge).
inline engine::Vec3 middle_of(const engine::Object& object) {
    const auto* rect = object.get_component<engine::RectTransform>();
    if (!rect) return object.transform().position();
    const engine::Vec2 size = rect->rect_size();
    return object.transform().transform_point(
        {(0.5f - rect->pivot.x) * size.x, (0.5f - rect->pivot.y) * size.y, 0.0f});
}

// The middle of the panel a hotspot of its kind opens; the hotspot's own place
// while it has none.
inline engine::Vec3 popup_place(Generic_Hotspot& hs) {
    const engine::Object* panel = nullptr;
    switch (hs.hotspot_type) {
        case Hotspot_Type::IMAGE:
            if (hs.image_gallery_controls) panel = hs.image_gallery_controls->gallery_panel.get();
            break;
        case Hotspot_Type::VIDEO:
            if (hs.video_plane_bg) panel = &hs.video_plane_bg->object();
            break;
        case Hotspot_Type::QUESTION:
            if (hs.question_popup_panel) panel = &hs.question_popup_panel->object();
            break;
        case Hotspot_Type::INFO_TXT_ONLY:
            if (hs.info_22_panel_bg) panel = &hs.info_22_panel_bg->object();
            break;
        default:
            panel = hs.webview.get();
            break;
    }
    return panel ? middle_of(*panel) : hs.transform().position();
}

}  // namespace test_support
