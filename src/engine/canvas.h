// Canvas: marks the root of a UI tree and says how it is shown - in the world
// through its objects' transforms, or over the screen in pixels with a scaling
// from a reference resolution. Plain data: building and drawing the geometry
// is the render layer's.
#pragma once

#include "engine/component.h"
#include "engine/vec.h"

namespace engine {

enum class CanvasRenderMode {
    ScreenSpaceOverlay,  // over the whole screen, in pixels, after the scene
    WorldSpace,          // a panel in the scene, placed and sized by the transforms (VR, the 3D lobby)
};

enum class CanvasScaleMode {
    ConstantPixelSize,    // one canvas unit is `scale_factor` pixels
    ScaleWithScreenSize,  // units follow the screen's size relative to `reference_resolution`
    // Units follow the smaller of the screen's two ratios to
    // `reference_resolution`: the whole reference layout stays on the screen
    // at any window shape, and the canvas grows along the other side.
    FitInsideScreen,
};

class Canvas : public Component {
public:
    UiRole ui_role() const override { return UiRole::Canvas; }
    CanvasRenderMode render_mode = CanvasRenderMode::ScreenSpaceOverlay;
    int sorting_order = 0;  // canvases of one mode draw lowest first; equal orders keep scene order

    // Overlay scaling (world-space canvases ignore these).
    CanvasScaleMode scale_mode = CanvasScaleMode::ConstantPixelSize;
    float scale_factor = 1.0f;                   // ConstantPixelSize: pixels per unit; <= 0 counts as 1
    Vec2 reference_resolution{800.0f, 600.0f};   // ScaleWithScreenSize: the size the layout was made for
    // ScaleWithScreenSize: 0 follows the width, 1 the height, between them a
    // blend in log space (so halving one side and doubling the other cancel).
    // FitInsideScreen ignores it.
    float match_width_or_height = 0.0f;

    // Pixels per canvas unit on a screen of that size (> 0; 1 for degenerate
    // sizes or settings).
    float overlay_scale(Vec2 screen_size) const;
    // The overlay's size in canvas units: the screen divided by the scale.
    Vec2 overlay_size(Vec2 screen_size) const;
};

}  // namespace engine
