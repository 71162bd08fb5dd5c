// The off-screen indicator of a GUID_POINT hotspot: whether its target lies
// outside the camera's view and, when it does, where on the screen's edge the
// arrow sits and which way it points. The component keeps an arrow image on
// its canvas up to date each frame; `make_indicator_arrow` draws the arrow.
#pragma once

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/resources.h"
#include "engine/vec.h"
#include "engine/weak.h"

namespace hotspots {

struct IndicatorPlacement {
    bool off_screen = false;
    // Pixels from the screen's centre (x right, y up); the projected point
    // when on screen, the arrow's place on the inset edge when off it.
    engine::Vec2 position{};
    // The arrow's direction in degrees, counter-clockwise from pointing right.
    float angle_degrees = 0.0f;
};

// `margin` insets the edge the arrow sits on, in pixels. A target behind the
// camera is off screen and points the way it would be turned to.
IndicatorPlacement place_indicator(const engine::Camera& camera, engine::Vec2 screen_size, engine::Vec3 target,
                                   float margin = 40.0f);

// The arrow's picture: a white arrowhead with a dark rim, pointing right
// (angle 0), on a transparent square of `size` pixels, so it reads on a
// bright sky and a dark floor alike.
engine::SpriteHandle make_indicator_arrow(int size = 64);

class OffScreenIndicator : public engine::Component {
public:
    engine::Weak<engine::Object> target;  // the hotspot
    engine::Weak<engine::Camera> camera;  // the world's main camera when empty
    float margin = 40.0f;
    IndicatorPlacement placement;  // as of the last frame

protected:
    void update() override;
};

}  // namespace hotspots
