// HotspotPolygonMaker: turns a hotspot whose record carries a polygon into a
// coloured, clickable area around the viewer. It builds the root object
// "Polygon Hotspot" (a fan mesh of the points x 20, a trigger mesh collider
// over the same triangles, a colour material, the click relay and the
// gaze entries), then moves the hotspot's own panel in front of the
// polygon's centre: "REPOSITION" after 1 s, "Correct_Z_Position" 0.1 s later.
// The polygon object is scaled by the hotspot template's distance factor,
// the one that places every hotspot, so a polygon authored around a point
// lies 20 times as far out as an icon authored there - inside the scene's
// sphere - and the hotspot's panel ends where that icon would stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/vec.h"
#include "engine/weak.h"

class Generic_Hotspot;

class HotspotPolygonMaker : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<HotspotPolygonMaker>(); }

    // More points than any drawn outline needs; a longer text is refused
    // before anything is allocated for it.
    static constexpr std::size_t kMaxPoints = 1024;
    static constexpr float kVertexFactor = 20.0f;
    static constexpr int kHotspotLayer = 5;

    engine::Weak<Generic_Hotspot> generic_hotspot;
    engine::Weak<engine::Object> anchor;  // "Polygon Anchor"

    // Numbers separated by ":" or ";", three a point; leftovers ignored. A
    // field that is not a finite decimal number (point separator, blanks
    // around it allowed) refuses the whole text; one empty field after a
    // final separator is ignored.
    static base::Result<std::vector<engine::Vec3>> Parse_Polygon_Points(std::string_view text);
    // "rgba(r, g, b, a)": (r/255, g/255, b/255, a), each clamped to 0..1.
    static base::Result<engine::Color> Parse_Polygon_Color(std::string_view text);
    // (0, i+1, i+2) for i = 0 .. vertex_count - 3.
    static std::vector<std::uint32_t> Fan_Triangles(std::size_t vertex_count);

    // Builds the polygon when the hotspot has one; failures are logged, never
    // returned.
    void Generate_Polygon_Hotspot(Generic_Hotspot& _generic_hotspot);
    void REPOSITION();
    void Correct_Z_Position();

    // The gaze's entries of the polygon object. Its clicks are the relay's
    // alone (a mouse or touch release, the controller's action), so one
    // press sends the hotspot's click method once.
    void On_Polygon_Enter();
    void On_Polygon_Exit();

protected:
    void on_destroy() override;

private:
    void build_polygon(Generic_Hotspot& hotspot);
};
