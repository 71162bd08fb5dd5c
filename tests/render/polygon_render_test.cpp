// A polygon hotspot drawn off-screen where its points say: an L-shaped
// outline in front of the camera, its notch left clear, and rays through its
// inside hitting it while one through the notch misses.
#include <memory>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/HotspotPolygonMaker.h"
#include "hotspots/hotspot_template.h"
#include "render_fixture.h"

namespace {

using engine::Color;
using engine::Vec3;
using render_test::near;
using render_test::pixel;

class PolygonRender : public render_test::RenderTest {};

TEST_F(PolygonRender, DrawsTheOutlineWhereItsPointsSay) {
    engine::World world;
    render_test::add_camera(world, {0, 0, 1}, 90.0f);
    Generic_Hotspot& hs = *world.instantiate(hotspots::make_hotspot_template()).get_component<Generic_Hotspot>();
    // Mirrored in x on the way into the scene: the notch (local x > 0) shows
    // on the left.
    hs.polygon = "-0.05:-0.05:0.1;0.05:-0.05:0.1;0.05:0:0.1;0:0:0.1;0:0.05:0.1;-0.05:0.05:0.1";
    hs.polygon_rgba = "rgba(255, 0, 0, 1)";
    hs.object().add_component<HotspotPolygonMaker>().Generate_Polygon_Hotspot(hs);
    hs.object().set_active(false);  // only the polygon is looked at here
    world.run_frame(0.01f);

    engine::Texture image = render(world, 64, 64);
    render_test::keep_screenshot(image, "polygon_hotspot");
    const Color red{1, 0, 0, 1};
    EXPECT_TRUE(near(pixel(image, 24, 24), red));         // lower left: the lower arm
    EXPECT_TRUE(near(pixel(image, 40, 24), red));         // lower right: both arms
    EXPECT_TRUE(near(pixel(image, 40, 40), red));         // upper right: the upright arm
    EXPECT_FALSE(near(pixel(image, 24, 40), red, 0.2f));  // upper left: the notch
    EXPECT_FALSE(near(pixel(image, 4, 4), red, 0.2f));
    EXPECT_FALSE(near(pixel(image, 60, 60), red, 0.2f));

    auto hit = [&](Vec3 direction) {
        auto h = world.ray_cast(engine::Ray{{0, 0, 0}, direction});
        return h && h->object == hs.custom_mesh.get();
    };
    EXPECT_TRUE(hit({-100, -100, 400}));
    EXPECT_TRUE(hit({100, 100, 400}));
    EXPECT_FALSE(hit({-100, 100, 400}));
    EXPECT_FALSE(hit({-220, -100, 400}));
}

}  // namespace
