// Polygon hotspots: the point and colour texts, the mesh and its collider,
// the placement in front of the polygon and the pointer actions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/input/ZarnActionEvent.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/mesh_renderer.h"
#include "hotspot_fixture.h"
#include "hotspots/HotspotPolygonMaker.h"
#include "hotspots/hotspot_template.h"
#include "support/decimal_comma_locale.h"

namespace {

using hotspot_test::HotspotScene;
using Points = std::vector<engine::Vec3>;

// One NaN or infinite component is enough to make this false.
bool finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(PolygonText, ReadsThreeNumbersAPoint) {
    struct Case {
        const char* text;
        std::size_t points;
    };
    // Numbers are taken in threes and a rest too short for a point is dropped, so 12, 13 and 14
    // numbers all give 4 points. "1:2" therefore parses successfully with no points, which callers
    // have to tell apart from a refusal. One trailing separator and blanks around a number are
    // accepted.
    for (const Case& c : {Case{"1:2:3:4:5:6:7:8:9:10:11:12", 4}, Case{"1:2:3:4:5:6:7:8:9:10:11:12:13", 4},
                          Case{"1:2:3:4:5:6:7:8:9:10:11:12:13:14", 4}, Case{"1:2", 0}, Case{"5", 0},
                          Case{"0.1:0.2:-1;0.3:0.2:-1;0.3:0.4:-1", 3}, Case{"1:2:3;", 1}, Case{" 1 : 2 :3 ", 1}}) {
        auto points = HotspotPolygonMaker::Parse_Polygon_Points(c.text);
        ASSERT_TRUE(points.ok()) << c.text;
        EXPECT_EQ(points.value().size(), c.points) << c.text;
    }
    // Both separators mean the same, even mixed in one text: the six numbers make the points (1,
    // -2.5, 0.3) and (4, 5, 6) every time, whichever character stands between them.
    auto semis = HotspotPolygonMaker::Parse_Polygon_Points("1;-2.5;3e-1;4;5;6");
    auto colons = HotspotPolygonMaker::Parse_Polygon_Points("1:-2.5:3e-1:4:5:6");
    auto mixed = HotspotPolygonMaker::Parse_Polygon_Points("1:-2.5;3e-1:4;5:6");
    ASSERT_TRUE(semis.ok() && colons.ok() && mixed.ok());
    for (const Points* p : {&colons.value(), &mixed.value()}) {
        ASSERT_EQ(p->size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ((*p)[i], semis.value()[i]);
    }
    EXPECT_FLOAT_EQ(semis.value()[0].y, -2.5f);
    EXPECT_FLOAT_EQ(semis.value()[0].z, 0.3f);
}

TEST(PolygonText, RefusesHostileTexts) {
    std::string many;
    // Enough numbers for one point more than kMaxPoints. The closing "1" keeps the text from
    // ending in a separator, so the number of points is the reason left for refusing it.
    for (std::size_t i = 0; i < (HotspotPolygonMaker::kMaxPoints + 1) * 3; ++i) many += "1:";
    many += "1";
    // A single bad field refuses the whole text instead of skipping a point. An empty field at the
    // start or in the middle is refused, unlike the trailing separator accepted above, and 3e99 is
    // refused because it does not fit a float.
    for (const std::string& text :
         {std::string("a:b:c"), std::string("nan:1:2"), std::string("1:inf:2"), std::string("1:2:Infinity"),
          std::string("0,5:1:2"), std::string("1::2:3"), std::string(":1:2:3"), std::string("1:2:3e99"),
          std::string("0x1:2:3"), std::string(""), many}) {
        EXPECT_FALSE(HotspotPolygonMaker::Parse_Polygon_Points(text).ok()) << text.substr(0, 40);
    }
}

TEST(PolygonText, IgnoresADecimalCommaLocale) {
    test_support::DecimalCommaLocale comma;
    // Without such a locale the checks below would pass without proving anything, so the test
    // reports itself as skipped.
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale could be made";
    auto points = HotspotPolygonMaker::Parse_Polygon_Points("0.5:1.25:-2");
    ASSERT_TRUE(points.ok());
    EXPECT_FLOAT_EQ(points.value()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(points.value()[0].y, 1.25f);
    // The locale must not turn the comma into a decimal sign here, nor in the colour text below,
    // where commas part the four components and 0.5 keeps its point.
    EXPECT_FALSE(HotspotPolygonMaker::Parse_Polygon_Points("0,5:1:2").ok());
    auto colour = HotspotPolygonMaker::Parse_Polygon_Color("rgba(255, 0, 0, 0.5)");
    ASSERT_TRUE(colour.ok());
    EXPECT_FLOAT_EQ(colour.value().a, 0.5f);
}

TEST(PolygonText, FanTriangles) {
    // All triangles share point 0, so n points give n - 2 of them: 4 points give (0, 1, 2) and (0,
    // 2, 3). Fewer than three points give an empty list.
    EXPECT_EQ(HotspotPolygonMaker::Fan_Triangles(4), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(HotspotPolygonMaker::Fan_Triangles(2).empty());
    EXPECT_TRUE(HotspotPolygonMaker::Fan_Triangles(0).empty());
}

TEST(PolygonColour, ParsesWithOrWithoutBlanksAndClamps) {
    struct Case {
        const char* text;
        engine::Color expected;
    };
    // Red, green and blue are divided by 255 and alpha is taken as it is, then all are held to
    // 0..1. So 51 becomes 0.2, while 300, -5 and an alpha of 2 end at 1, 0 and 1.
    for (const Case& c : {Case{"rgba(255,0,0,0.5)", {1, 0, 0, 0.5f}}, Case{"rgba(255, 0, 0, 0.5)", {1, 0, 0, 0.5f}},
                          Case{"rgba(0, 51, 255, 1)", {0, 0.2f, 1, 1}}, Case{"rgba(300,-5,0,2)", {1, 0, 0, 1}}}) {
        auto colour = HotspotPolygonMaker::Parse_Polygon_Color(c.text);
        ASSERT_TRUE(colour.ok()) << c.text;
        EXPECT_NEAR(colour.value().r, c.expected.r, 1e-5f) << c.text;
        EXPECT_NEAR(colour.value().g, c.expected.g, 1e-5f) << c.text;
        EXPECT_NEAR(colour.value().b, c.expected.b, 1e-5f) << c.text;
        EXPECT_NEAR(colour.value().a, c.expected.a, 1e-5f) << c.text;
    }
    // Clamping is for finite numbers: 1e39 is beyond the float range and is refused like nan, not
    // cut down to 1. A missing alpha is refused too, with no default filled in.
    for (const char* text : {"rgba(255,0,0)", "rgba(255,x,0,1)", "rgba(nan,0,0,1)", "", "rgba(1e39,0,0,1)"})
        EXPECT_FALSE(HotspotPolygonMaker::Parse_Polygon_Color(text).ok()) << text;
}

class PolygonScene : public HotspotScene {
protected:
    // Puts the hotspot itself at z = 10 while the tests' usable polygons lie at z = -1, so the
    // later move to the area is a large one. The scene must hold no other hotspot, so a test that
    // builds again clears the earlier one first.
    Generic_Hotspot& build_polygon(const std::string& polygon, const std::string& rgba = "rgba(255,0,0,0.5)") {
        auto h = add("1", "area");
        h->polygon = polygon;
        h->polygon_rgba = rgba;
        h->x = "0";
        h->y = "0";
        h->z = "10";
        // Records the requested scene id instead of loading a scene.
        creator->services.player.load_next_scene = [this](int id) { clicks.push_back(id); };
        build();
        return only();
    }
    engine::Object& polygon_object(Generic_Hotspot& hs) {
        engine::Object* o = hs.custom_mesh.get();
        EXPECT_NE(o, nullptr);
        return *o;
    }
    // Casts from the origin, where the viewer stands. The object hit must be the area itself, so a
    // ray that meets something else counts as a miss.
    bool hits(engine::Vec3 direction) {
        auto hit = world.ray_cast(engine::Ray{{0, 0, 0}, direction});
        return hit && hit->object && hit->object->name() == "Polygon Hotspot";
    }
    std::vector<int> clicks;
};

TEST_F(PolygonScene, BuildsTheColouredMirroredArea) {
    Generic_Hotspot& hs = build_polygon("0.1:0.2:-1;0.3:0.2:-1;0.3:0.4:-1;0.1:0.4:-1");
    engine::Object& poly = polygon_object(hs);
    EXPECT_EQ(poly.name(), "Polygon Hotspot");
    // With no parent the area stays where it is when its hotspot moves, but it also needs its own
    // removal when the hotspot is destroyed, which the last test checks.
    EXPECT_EQ(poly.parent(), nullptr);
    EXPECT_EQ(poly.tag(), "Hotspot");
    EXPECT_EQ(poly.layer(), 5);
    // Mirrored in x at the hotspots' own distance factor (1 on this template).
    EXPECT_EQ(poly.transform().local_scale(), (engine::Vec3{-1, 1, 1}));
    auto* filter = poly.get_component<engine::MeshFilter>();
    ASSERT_TRUE(filter && filter->mesh);
    EXPECT_EQ(filter->mesh->triangles(0), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    // The point (0.1, 0.2, -1) is scaled by 20 to (2, 4, -20), and the mirroring in x then gives
    // (-2, 4, -20).
    const engine::Vec3 world_vertex = poly.transform().transform_point(filter->mesh->vertices()[0]);
    EXPECT_NEAR(world_vertex.x, -2.0f, 1e-4f);
    EXPECT_NEAR(world_vertex.y, 4.0f, 1e-4f);
    EXPECT_NEAR(world_vertex.z, -20.0f, 1e-4f);
    auto* renderer = poly.get_component<engine::MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->materials.size() == 1);
    auto colour = renderer->materials[0]->get_color(engine::kColorProperty);
    ASSERT_TRUE(colour);
    EXPECT_NEAR(colour->a, 0.5f, 1e-6f);
    // A half-transparent area has to be drawn after the opaque objects, or it could not blend over
    // them.
    EXPECT_GE(renderer->materials[0]->render_queue, engine::kTransparentQueue);
    EXPECT_TRUE(hs.custom_mesh_collider.alive());
    EXPECT_TRUE(hs.custom_mesh_collider->is_trigger);
    EXPECT_NE(poly.get_component<ZarnActionEvent>(), nullptr);
    EXPECT_NE(poly.get_component<engine::EventTrigger>(), nullptr);
    // The area takes the pointer in place of the hotspot's own collider.
    EXPECT_FALSE(hs.my_collider->enabled());
}

// On the scale the hotspots are placed on, whatever the template's distance
// factor m: the area 20 m times its points out, inside the scene's sphere and
// the pointers' reach, and the hotspot's panel ends where an icon authored at
// the area's centre stands (-m x, m y, m z).
TEST_F(PolygonScene, LiesOnTheHotspotsScaleAndMovesInFrontOfItsCentre) {
    constexpr float kSphereRadius = 100.0f;  // the scene's sphere
    for (float m : {1.0f, 2.5f}) {
        SCOPED_TRACE(m);
        creator->Destroy_Hotspots();
        scene().hotspots.clear();
        world.run_frame(0.01f);
        hotspots::HotspotTemplateValues values;
        values.distance_multiplier = m;
        creator->generic_hotspot = hotspots::make_hotspot_template(values);
        Generic_Hotspot& hs = build_polygon("0.1:0.2:-1;0.3:0.2:-1;0.3:0.4:-1;0.1:0.4:-1");
        engine::Object& poly = polygon_object(hs);
        const auto& mesh = poly.get_component<engine::MeshFilter>()->mesh;
        for (engine::Vec3 v : mesh->vertices()) {
            const engine::Vec3 at = poly.transform().transform_point(v);
            EXPECT_LT(at.magnitude(), kSphereRadius);
            // Dividing by 20 gives the authored point back. The farthest corner, (0.3, 0.4, -1),
            // has length 1.118, so it lies about 22.4 out for m = 1 and 55.9 for m = 2.5.
            EXPECT_NEAR(at.magnitude(), 20.0f * m * (v / 20.0f).magnitude(), 1e-3f);
        }
        EXPECT_TRUE(hits({-0.2f, 0.3f, -1.0f})) << "the pointer's ray reaches the area";
        const engine::Vec3 icon_place = hs.transform().position();
        // The hotspot waits about one second. At 0.9 s it has not moved, and at 1.02 s it stands
        // at the area's centre, (-4, 6, -20) for m = 1. By 1.22 s it has come in along the same
        // line to a twentieth of that, (-0.2, 0.3, -1). The middle stretch uses fine steps to
        // catch it between the two moves.
        world.run_for(0.9f, 0.05f);
        EXPECT_EQ(hs.transform().position(), icon_place);
        world.run_for(0.12f, 0.01f);
        const engine::Vec3 anchor = engine::Vec3{-0.2f, 0.3f, -1.0f} * (20.0f * m);
        EXPECT_LT(engine::distance(hs.transform().position(), anchor), 0.01f * m);
        // Facing the viewer at the origin to within about 2.6 degrees.
        EXPECT_GT(engine::dot(hs.transform().forward(), -hs.transform().position().normalized()), 0.999f);
        world.run_for(0.2f, 0.05f);
        EXPECT_LT(engine::distance(hs.transform().position(), engine::Vec3{-0.2f, 0.3f, -1.0f} * m), 0.01f * m);
    }
}

TEST_F(PolygonScene, RayHitsTheDrawnConcaveOutlineOnly) {
    // An L: its notch at (1.5, 1.5) is inside the hull but not drawn.
    Generic_Hotspot& hs = build_polygon("0:0:-1;2:0:-1;2:1:-1;1:1:-1;1:2:-1;0:2:-1");
    (void)hs;
    // Probes are written in the polygon's own x and y, so x is negated to match the mirrored area.
    // The L can be fanned from its first corner because every part of it is visible from there; an
    // outline without that property would not be filled correctly by such a fan.
    auto towards = [](float x, float y) { return engine::Vec3{-x, y, -1}; };
    EXPECT_TRUE(hits(towards(0.5f, 0.5f)));
    EXPECT_TRUE(hits(towards(1.5f, 0.5f)));
    EXPECT_TRUE(hits(towards(0.5f, 1.5f)));
    EXPECT_FALSE(hits(towards(1.5f, 1.5f)));
    EXPECT_FALSE(hits(towards(2.1f, 0.5f)));
    EXPECT_FALSE(hits(towards(0.5f, -0.1f)));
    // Hidden with its hotspot, it is not hit.
    polygon_object(hs).set_active(false);
    EXPECT_FALSE(hits(towards(0.5f, 0.5f)));
}

// One press is one action: a mouse press and release over the drawn area,
// through the World's pointer, and the controller's action each send the
// hotspot's click method once. Every open request is recorded, so a second
// send shows as a second "OPEN_HOTSPOT" - for a spatial sound, whose open
// leaves the area up and would toggle its sound twice; a text panel hides
// the area as it opens; a plain transition loads its scene 0.2 s later.
TEST_F(PolygonScene, OnePressOnTheAreaSendsTheClickMethodOnce) {
    constexpr float kDt = 1.0f / 60.0f;
    world.set_screen_size({200.0f, 200.0f});
    // This test fills in its hotspots itself instead of calling build_polygon, so it has to set
    // the recorder too.
    creator->services.player.load_next_scene = [this](int id) { clicks.push_back(id); };
    engine::Object& eye = world.create_object("Main Camera");
    eye.set_tag("MainCamera");
    eye.add_component<engine::Camera>().field_of_view = 30.0f;
    // Straight at the triangle's inside (the area is mirrored in x).
    eye.transform().set_rotation(engine::Quat::look_rotation(engine::Vec3{-0.25f, 0.25f, -1.0f}.normalized()));
    struct Case {
        const char* kind;
        bool controller;
    };
    for (const Case& c :
         {Case{"9", false}, Case{"9", true}, Case{"22", false}, Case{"22", true}, Case{"1", false}, Case{"1", true}}) {
        SCOPED_TRACE(std::string(c.kind) + (c.controller ? " controller" : " mouse"));
        scene().hotspots.clear();
        for (Generic_Hotspot* old : built()) old->object().destroy();
        // Runs before the two lists are cleared, so nothing recorded while the previous case is
        // taken down counts towards this one.
        world.run_frame(kDt);
        actions.clear();
        clicks.clear();
        auto h = add(c.kind, "area");
        // The aim (0.25, 0.25) is inside this triangle, as its x and y add up to 0.5, less than 1.
        h->polygon = "0:0:-1;1:0:-1;0:1:-1";
        h->polygon_rgba = "rgba(255,0,0,0.5)";
        h->popup_text = "A note.";
        h->target_media_id = "9";
        h->title_size = "1";
        h->x = "0";
        h->y = "0";
        h->z = "10";
        build();
        Generic_Hotspot& hs = only();
        ASSERT_TRUE(hits(engine::Vec3{-0.25f, 0.25f, -1.0f}));
        if (c.controller) {
            polygon_object(hs).get_component<ZarnActionEvent>()->OculusAction();
        } else {
            // The middle of the 200 by 200 screen looks straight along the camera's forward
            // direction. Move, press and release get a frame apiece, so the pointer is over the
            // area before the button goes down.
            world.input().move_mouse_to({100.0f, 100.0f});
            world.run_frame(kDt);
            ASSERT_EQ(world.mouse_pointer().hovered(), &polygon_object(hs));
            world.input().press_mouse(engine::MouseButton::Left);
            world.run_frame(kDt);
            world.input().release_mouse(engine::MouseButton::Left);
            world.run_frame(kDt);
        }
        // Longer than the 0.2 s delay of a transition, and time for a second send to show up in
        // the lists.
        world.run_for(0.5f, kDt);
        if (std::string(c.kind) == "1") {
            EXPECT_EQ(clicks, (std::vector<int>{9}));
        } else {
            EXPECT_EQ(actions, (std::vector<std::string>{"OPEN_HOTSPOT ID 1"}));
        }
        if (std::string(c.kind) == "22") {
            EXPECT_EQ(hs.hotspot_status, Hotspot_Status::OPEN);
        }
    }
}

TEST_F(PolygonScene, DegenerateAndBrokenPolygonsStayFinite) {
    // In order: too few numbers for a point, a refused text, three equal points, and three points
    // on one line. The area object still exists with its collider and event trigger, but there is
    // nothing to hit.
    for (const std::string& text : {std::string("1:2"), std::string("a:b:c"), std::string("0:0:0;0:0:0;0:0:0"),
                                    std::string("0:0:-1;1:0:-1;2:0:-1")}) {
        SCOPED_TRACE(text);
        creator->Destroy_Hotspots();
        scene().hotspots.clear();
        world.run_frame(0.01f);
        Generic_Hotspot& hs = build_polygon(text);
        engine::Object& poly = polygon_object(hs);
        EXPECT_TRUE(hs.custom_mesh_collider.alive());
        EXPECT_NE(poly.get_component<engine::EventTrigger>(), nullptr);
        // This ray passes exactly through the first point of the last polygon, so a triangle
        // without area must not count as a hit.
        EXPECT_FALSE(hits({0, 0, -1}));
        // Runs past both moves of the hotspot, so the placement is worked out from these polygons
        // too. Normalising a zero-length direction there would leave NaN in the transform.
        world.run_for(1.3f, 0.05f);
        EXPECT_TRUE(finite(hs.transform().position()));
        EXPECT_TRUE(std::isfinite(hs.transform().rotation().w));
    }
}

TEST_F(PolygonScene, DestroyedBeforePlacementLeavesNothingBehind) {
    Generic_Hotspot& hs = build_polygon("0:0:-1;1:0:-1;0:1:-1");
    // Taken before the hotspot goes, because hs must not be used after that. The destruction comes
    // at 0.5 s, ahead of the move at about 1 s, and the second run passes that moment with the
    // hotspot already gone.
    engine::Weak<engine::Object> poly = hs.custom_mesh;
    world.run_for(0.5f, 0.05f);
    hs.object().destroy();
    world.run_for(1.5f, 0.05f);
    EXPECT_FALSE(poly.alive());
}

}  // namespace
