// Zarn_WebView_Gazer: follows the gaze ray over the scene's web panels. Every
// frame it casts the ray, shows the small web-view reticle on a panel under
// it and remembers that panel's hotspot (`hfai`); Click turns the hit point
// into a normalised click point and hands it to that hotspot. One per player
// scene; the newest takes `ins`. The controller ray clicks through the same
// Click (input::WebViewClickTarget); a mouse or touch click on a panel goes
// through Click_Page, the same step from a hit on the surface to the page's
// click, at the point under the pointer (Zarn_WebView_Adapter).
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

    // A point of a page surface in the surface's own units (the page spans
    // -0.5 to 0.5 on x and y) as the page's click point: (x + 0.5, |y + 0.5|).
    static engine::Vec2 Click_Point(engine::Vec3 local);
    // The hotspot of a page surface: its fifth ancestor's click target;
    // empty when the chain is shorter or the ancestor has none.
    static engine::Weak<engine::Component> Hotspot_Of(engine::Object& surface);
    // A pointer that acts at a point (the mouse, a finger) clicked `surface`
    // at `world_point`: its hotspot clicks its page there. False, with
    // nothing clicked, when `surface` is no page surface of a hotspot.
    static bool Click_Page(engine::Object& surface, engine::Vec3 world_point);
    static bool Is_Page_Surface(const engine::Object& object);

protected:
    void awake() override;
    void update() override;

private:
    // Update_Position; true when it logged the missing hotspot.
    bool update_position();
};
