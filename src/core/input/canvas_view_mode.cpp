/*
 * Maps the view mode to a canvas render mode and reapplies it at creation and on every update, so
 * changes made elsewhere to the render mode last only until the next update. Placement follows the
 * mode just written, and a separate helper sets the scaling.
 */
#include "core/input/canvas_view_mode.h"

#include "core/input/CardboardSwitcher.h"
#include "engine/object.h"
#include "engine/transform.h"

engine::CanvasRenderMode CanvasViewMode::render_mode_for(View_Mode mode) {
    return mode == View_Mode::VIRTUAL_REALITY ? engine::CanvasRenderMode::WorldSpace
                                              : engine::CanvasRenderMode::ScreenSpaceOverlay;
}

void CanvasViewMode::apply() {
    engine::Canvas* target = canvas.get();
    if (!target) return;
    const CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
    target->render_mode = render_mode_for(switcher ? switcher->view_mode : View_Mode::PANORAMA);
    // Without this flag the object's position and scale are left untouched; with it, both are
    // overwritten on every update.
    if (!place_in_world) return;
    engine::Transform& t = object().transform();
    if (target->render_mode == engine::CanvasRenderMode::WorldSpace) {
        t.set_local_position(world_position);
        t.set_local_scale(engine::Vec3{1.0f, 1.0f, 1.0f} * world_scale);
    } else {
        t.set_local_position({});
        t.set_local_scale({1.0f, 1.0f, 1.0f});
    }
}

namespace input {

void use_screen_scaling(engine::Canvas& canvas) {
    canvas.scale_mode = engine::CanvasScaleMode::ScaleWithScreenSize;
    canvas.reference_resolution = {1280.0f, 720.0f};
    canvas.match_width_or_height = 0.5f;
}

}  // namespace input
