// CanvasViewMode: shows a canvas the way the current view mode needs it - a
// panel in the scene (world space) in VR view, where each eye sees it at its
// depth, and a screen overlay in panorama and portrait view, where it stays
// sharp and the size of the screen. It follows CardboardSwitcher::ins's mode
// every frame; without a switcher the canvas is an overlay.
#pragma once

#include "core/input/View_Mode.h"
#include "engine/canvas.h"
#include "engine/component.h"
#include "engine/vec.h"
#include "engine/weak.h"

class CanvasViewMode : public engine::Component {
public:
    engine::Weak<engine::Canvas> canvas;
    // When set, the canvas object is placed by the mode as well: at
    // `world_position` with `world_scale` (metres per layout unit) as a
    // panel, back at the origin with scale 1 as an overlay, so objects under
    // it that are not UI keep their own places then.
    bool place_in_world = false;
    engine::Vec3 world_position{};
    float world_scale = 1.0f;

    static engine::CanvasRenderMode render_mode_for(View_Mode mode);

protected:
    void awake() override { apply(); }
    void update() override { apply(); }

private:
    void apply();
};

namespace input {

// The overlay scaling every UI root of the viewer shares: laid out for a
// 1280 x 720 screen and scaled with the screen's size (between its width and
// its height), so 1920 x 1080 shows the same layout 1.5 times larger.
void use_screen_scaling(engine::Canvas& canvas);

}  // namespace input
