// Zarn_WebView_Gazer: follows the gaze ray over the scene's web panels. Every
// frame it casts the ray, shows the small web-view reticle on a panel under
// it and remembers that panel's hotspot (`hfai`); Click turns the hit point
// into a normalised click point and hands it to that hotspot. One per player
// scene; the newest takes `ins`. The controller ray clicks through the same
// Click (input::WebViewClickTarget).
#pragma once

#include <cstdint>

#include "core/input/input_seams.h"
#include "engine/collider.h"
#include "engine/component.h"
#include "engine/vec.h"
#include "engine/weak.h"
#include "hotspots/webview/Interaction_Type.h"

class Zarn_WebView_Gazer : public engine::Component, public input::WebViewClickTarget {
public:
    static engine::Weak<Zarn_WebView_Gazer> ins;

    std::uint32_t mask = engine::kAllLayers;         // set in the scene: layers the ray hits
    engine::Weak<engine::Object> tracking_bee;       // set in the scene: reads the hit's local coordinates
    engine::Weak<engine::Component> hfai;            // the hotspot (a hotspots::GazeClickTarget) hit last
    engine::Vec2 cord{};                             // the last click point
    Interaction_Type interaction_type = Interaction_Type::GAZE;  // set in the scene
    engine::Weak<engine::Object> webview_reticle;    // set in the scene

    // Update_Position, then the hotspot's Gaze_Click with `cord`.
    void Click() override;
    // The ray again: moves `tracking_bee` to the hit point on the panel and
    // works out `cord` = (x + 0.5, |y + 0.5|) from its local position.
    void Update_Position();

protected:
    void awake() override;
    void update() override;

private:
    // Update_Position; true when it logged the missing hotspot.
    bool update_position();
    // The hotspot of a page surface: its fifth ancestor's click target;
    // empty when the chain is shorter or the ancestor has none.
    engine::Weak<engine::Component> hotspot_of(engine::Object& surface) const;
    bool is_page_surface(const engine::Object& object) const;
};
