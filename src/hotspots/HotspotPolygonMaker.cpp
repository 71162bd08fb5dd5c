// Building a polygon hotspot's area and placing the hotspot in front of it.
#include "hotspots/HotspotPolygonMaker.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/log.h"
#include "base/text.h"
#include "base/try.h"
#include "core/input/ZarnActionEvent.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_renderer.h"
#include "engine/object.h"
#include "engine/quat.h"
#include "engine/rect_transform.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"

namespace {

constexpr const char* kColorShader = "Unlit/Color";

// The number of a field, or an error naming it; never a non-finite value.
base::Result<float> number_of(std::string_view field) {
    // The finite check stands beside the parse because one NaN or infinite coordinate would spread
    // into the bounds' centre and from there into the hotspot's own position.
    auto parsed = base::parse_float(field, base::Blanks::Allow);
    if (!parsed.ok() || !std::isfinite(parsed.value()))
        return base::make_error(base::ErrorKind::Malformed, "\"" + std::string(field) + "\" is not a number");
    return parsed.value();
}

bool finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Faces the world origin; from (or straight above or below) it the rotation
// is kept rather than made from a zero direction.
void face_origin(engine::Transform& transform) {
    // The target is the origin, so the direction is the negated position: from (0, 0, 5) it is (0,
    // 0, -5).
    const engine::Vec3 towards = -transform.position();
    if (!finite(towards) || towards.magnitude() < 1e-5f) return;
    // The cross product of a unit direction with up has the sine of their angle as its length, so
    // near zero the two are parallel and up no longer fixes the roll around the direction.
    if (engine::cross(towards.normalized(), engine::Vec3::up()).magnitude() < 1e-5f) return;
    transform.set_rotation(engine::Quat::look_rotation(towards, engine::Vec3::up()));
}

}  // namespace

// These strings are the ones build_polygon and REPOSITION hand to invoke; a rename has to change
// both places. The gaze handlers are bound by pointer instead and need no entry.
void HotspotPolygonMaker::register_methods(engine::MethodTable& table) {
    table.add("REPOSITION", &HotspotPolygonMaker::REPOSITION);
    table.add("Correct_Z_Position", &HotspotPolygonMaker::Correct_Z_Position);
}

base::Result<std::vector<engine::Vec3>> HotspotPolygonMaker::Parse_Polygon_Points(std::string_view text) {
    // Fields are separators plus one: "1:2:3" has two separators and three fields. Counting first
    // lets the limit act before the reserve below.
    const std::size_t fields = 1 + static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                                          [](char c) { return c == ':' || c == ';'; }));
    // The division rounds down, so 1024 full points with a final separator (3073 fields) still
    // pass; 3075 fields are the first count refused.
    if (fields / 3 > kMaxPoints)
        return base::make_error(base::ErrorKind::Malformed,
                                "the polygon has more than " + std::to_string(kMaxPoints) + " points");
    std::vector<float> numbers;
    numbers.reserve(fields);
    std::size_t begin = 0;
    // The bound includes text.size() so that the empty field after a final separator is still
    // visited; the loop ends through the break. An empty text enters too, and since begin is 0 its
    // field is not excused as trailing.
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of(":;", begin);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        const std::string_view field = text.substr(begin, end - begin);
        // A separator at the very end leaves one empty field: no number.
        const bool trailing = last && begin > 0 && base::trim_xml_blanks(field).empty();
        if (!trailing) {
            // Leaves the function at the first bad field, so no partial outline is returned. In
            // "1:2::3" the third field is empty but not last, and it goes through number_of like
            // the others.
            VIEWER_TRY_ASSIGN(float number, number_of(field));
            numbers.push_back(number);
        }
        if (last) break;
        begin = end + 1;
    }
    std::vector<engine::Vec3> points;
    points.reserve(numbers.size() / 3);
    // Writing i + 2 on the left avoids an unsigned wrap when fewer than two numbers were read.
    // "1:2:3;4:5" gives one point, and the 4 and 5 are dropped.
    for (std::size_t i = 0; i + 2 < numbers.size(); i += 3)
        points.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
    return points;
}

base::Result<engine::Color> HotspotPolygonMaker::Parse_Polygon_Color(std::string_view text) {
    // Only the wrapping is stripped, so "rgba(255, 0, 0, 0.5)" and a bare "255, 0, 0, 0.5" come
    // out alike.
    std::string rest = base::remove_all(std::string(text), "rgba");
    rest = base::remove_all(rest, "(");
    rest = base::remove_all(rest, ")");
    const std::vector<std::string> parts = base::split(rest, ',');
    // Parts after the fourth are not read, so extra ones do no harm; fewer than four would index
    // past the end below.
    if (parts.size() < 4)
        return base::make_error(base::ErrorKind::Malformed, "\"" + std::string(text) + "\" has fewer than four parts");
    float v[4];
    for (int i = 0; i < 4; ++i) {
        VIEWER_TRY_ASSIGN(v[i], number_of(parts[static_cast<std::size_t>(i)]));
    }
    auto unit = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
    // Alpha is already a fraction and is not divided by 255: "rgba(255, 128, 0, 0.5)" gives about
    // (1, 0.502, 0, 0.5), and a red of 300 is cut to 1.
    return engine::Color{unit(v[0] / 255.0f), unit(v[1] / 255.0f), unit(v[2] / 255.0f), unit(v[3])};
}

std::vector<std::uint32_t> HotspotPolygonMaker::Fan_Triangles(std::size_t vertex_count) {
    std::vector<std::uint32_t> triangles;
    // Also keeps vertex_count - 2 in the reserve from wrapping to a huge unsigned value.
    if (vertex_count < 3) return triangles;
    triangles.reserve((vertex_count - 2) * 3);
    // Each triangle starts at vertex 0, so the points must follow the outline in order. Five
    // vertices give (0,1,2), (0,2,3), (0,3,4).
    for (std::size_t i = 0; i + 2 < vertex_count; ++i) {
        triangles.push_back(0);
        triangles.push_back(static_cast<std::uint32_t>(i + 1));
        triangles.push_back(static_cast<std::uint32_t>(i + 2));
    }
    return triangles;
}

void HotspotPolygonMaker::Generate_Polygon_Hotspot(Generic_Hotspot& _generic_hotspot) {
    // Stored before the empty check; the timed moves, the gaze handlers and on_destroy find the
    // hotspot through this reference.
    generic_hotspot = engine::Weak<Generic_Hotspot>(&_generic_hotspot);
    if (_generic_hotspot.polygon.empty()) return;
    // Has to come before build_polygon: once custom_mesh is set, Turn_Off_Hotspot hides the
    // polygon object and returns without touching the icon's parts.
    if (Hotspot_Func_And_Interaction* interaction = _generic_hotspot.hotspot_func_and_interaction.get())
        interaction->Turn_Off_Hotspot();
    build_polygon(_generic_hotspot);
    engine::Object* polygon_object = _generic_hotspot.custom_mesh.get();
    if (!polygon_object) return;
    polygon_object->add_component<engine::RectTransform>();
    // No click entry: the relay added with the polygon already sends the
    // click method on a release over it, and a second sender would make one
    // press two opens.
    auto& trigger = polygon_object->add_component<engine::EventTrigger>();
    // The hover pair arms the reticle: the gaze pointer's alone.
    trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate(*this, &HotspotPolygonMaker::On_Polygon_Enter));
    trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate(*this, &HotspotPolygonMaker::On_Polygon_Exit));
}

void HotspotPolygonMaker::build_polygon(Generic_Hotspot& hotspot) {
    // 1. The object, its mesh filter and renderer.
    if (engine::BoxCollider* collider = hotspot.my_collider.get()) collider->set_enabled(false);
    // Turn_Off_Hotspot has done this already when the hotspot has its interaction component; here
    // it also holds for a hotspot without one.
    if (engine::Image* bg = hotspot.hotspot_bg.get()) bg->set_enabled(false);
    engine::Object& polygon_object = world().create_object("Polygon Hotspot");
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "Polygon Hotspot";
    // The filter and this function share one mesh, so the vertices and triangles set below reach
    // the filter as well.
    polygon_object.add_component<engine::MeshFilter>().mesh = mesh;
    auto& renderer = polygon_object.add_component<engine::MeshRenderer>();
    hotspot.custom_mesh = polygon_object.weak();

    // 2. The mesh: the points x 20 and a fan of triangles.
    if (auto points = Parse_Polygon_Points(hotspot.polygon); points.ok()) {
        std::vector<engine::Vec3> vertices;
        vertices.reserve(points.value().size());
        for (engine::Vec3 p : points.value()) vertices.push_back(p * kVertexFactor);
        // Read before the move, since a moved-from vector need not keep its size.
        const std::size_t count = vertices.size();
        mesh->set_vertices(std::move(vertices));
        mesh->set_triangles(0, Fan_Triangles(count));
    } else {
        // A refused text does not stop the build: the mesh stays empty, and the collider, anchor
        // and relay are still added.
        base::log_debug("POLY CREATION FAILED: " + points.error().describe());
    }

    // 3. The trigger collider over the drawn triangles, and the anchor at the
    // centre of the mesh's bounds (the origin for an empty mesh).
    auto& mesh_collider = polygon_object.add_component<engine::MeshCollider>();
    mesh_collider.is_trigger = true;
    mesh_collider.convex = true;
    const std::vector<std::uint32_t>& indices = mesh->triangles(0);
    const std::vector<engine::Vec3>& vertices = mesh->vertices();
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        mesh_collider.triangles.push_back({vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]});
    hotspot.custom_mesh_collider = engine::Weak<engine::MeshCollider>(&mesh_collider);
    engine::Vec3 centre{};
    if (!vertices.empty()) {
        // Starting from the first vertex keeps the origin out of the bounds. The centre is the
        // box's middle, not the mean of the points: x values 0, 0, 0 and 10 give 5, not 2.5.
        engine::Vec3 low = vertices[0], high = vertices[0];
        for (engine::Vec3 v : vertices) {
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        centre = (low + high) * 0.5f;
    }
    // As a child of the polygon, the anchor goes through the mirroring and scaling of step 5, so
    // its place is final only after that; REPOSITION reads it a second later.
    engine::Object& anchor_object = world().create_object("Polygon Anchor", &polygon_object);
    anchor_object.transform().set_local_position(centre);
    anchor = anchor_object.weak();
    invoke("REPOSITION", 1.0f);

    // 4. The colour.
    if (auto colour = Parse_Polygon_Color(hotspot.polygon_rgba); colour.ok()) {
        auto material = std::make_shared<engine::Material>(kColorShader);
        if (hotspot.poly_material) material->set_main_texture(hotspot.poly_material->main_texture);
        material->set_color(engine::kColorProperty, colour.value());
        // A see-through area has to be drawn after the opaque objects behind it, or it would not
        // blend over them.
        if (colour.value().a < 1.0f) material->render_queue = engine::kTransparentQueue;
        renderer.materials = {material};
    } else {
        base::log_debug("COLORING FAILED: " + colour.error().describe());
    }

    // 5. The x-mirrored scale of the hotspots' placement (-m x, m y, m z),
    // so the area lies on the scale of the sphere the scene is drawn on (the
    // body is a marker only; nothing here is simulated).
    const float m = hotspot.hotspot_custom_distance_multiplier;
    engine::Transform& t = polygon_object.transform();
    // With the object at the origin and at unit scale, a factor of 0.5 takes the authored point
    // (1, 2, 3), stored as vertex (20, 40, 60), to (-10, 20, 30).
    t.set_position(t.position() * m);
    const engine::Vec3 scale = t.local_scale() * m;
    t.set_local_scale({-scale.x, scale.y, scale.z});

    // 6. The relay of clicks and controller actions to the hotspot.
    auto& relay = polygon_object.add_component<ZarnActionEvent>();
    // Read at build time, so function_name_to_trigger must be set before the polygon is generated.
    if (Hotspot_Func_And_Interaction* interaction = hotspot.hotspot_func_and_interaction.get())
        relay.function_name = interaction->function_name_to_trigger;
    relay.targeted_object = hotspot.object().weak();
    polygon_object.set_tag("Hotspot");
    polygon_object.set_layer(kHotspotLayer);
}

void HotspotPolygonMaker::REPOSITION() {
    Generic_Hotspot* hotspot = generic_hotspot.get();
    engine::Object* anchor_object = anchor.get();
    // A second has passed since this was asked for, and either object may have gone or be going.
    if (!hotspot || !anchor_object || hotspot->object().destroying() || anchor_object->destroying()) return;
    // Under the hotspot's own parent the anchor's local position is in the same space as the
    // hotspot's, so it can be assigned directly below.
    anchor_object->set_parent(hotspot->object().parent(), true);
    const engine::Vec3 at = anchor_object->transform().local_position();
    if (!finite(at)) return;
    hotspot->transform().set_local_position(at);
    // Follows the move, because the rotation is worked out from the new position.
    face_origin(hotspot->transform());
    invoke("Correct_Z_Position", 0.1f);
}

void HotspotPolygonMaker::Correct_Z_Position() {
    Generic_Hotspot* hotspot = generic_hotspot.get();
    if (!hotspot || hotspot->object().destroying()) return;
    engine::Transform& t = hotspot->transform();
    const float d = t.position().magnitude();
    // Written as a negated comparison so that a NaN distance is refused too.
    if (!(d > 1e-6f) || !std::isfinite(d)) return;
    // Moves along the line to the origin, not on z alone, by 95 percent of the distance: from 100
    // it travels 95 and stops at 5. The 20 undoes kVertexFactor, so the two must change together.
    // The direction stays the same, which keeps the rotation from face_origin right.
    t.set_position(engine::move_towards(t.position(), engine::Vec3{}, d - d / 20.0f));
}

void HotspotPolygonMaker::On_Polygon_Enter() {
    // The gaze on the polygon sends the hotspot the same message as the gaze on an icon.
    if (Generic_Hotspot* hotspot = generic_hotspot.get()) hotspot->object().send_message("On_Hovering");
}

void HotspotPolygonMaker::On_Polygon_Exit() {
    if (Generic_Hotspot* hotspot = generic_hotspot.get()) hotspot->object().send_message("Off_Hovering");
}

// The polygon is a root object and would not go with the hotspot's own object, so it is destroyed
// explicitly.
void HotspotPolygonMaker::on_destroy() {
    if (Generic_Hotspot* hotspot = generic_hotspot.get())
        if (engine::Object* polygon_object = hotspot->custom_mesh.get()) polygon_object->destroy();
}
