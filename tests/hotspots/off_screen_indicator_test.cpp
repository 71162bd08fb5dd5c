// The off-screen indicator's placement: on screen at the projected point, off
// it on the inset edge with the arrow's angle, behind the camera pointing the
// way to turn; and the component hiding its arrow while the target is in view.
#include "hotspots/OffScreenIndicator.h"

#include <gtest/gtest.h>

#include "engine/object.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace {

TEST(OffScreenIndicator, PlacementTable) {
    engine::World world;
    engine::Camera& camera = world.create_object("cam").add_component<engine::Camera>();
    camera.field_of_view = 60.0f;
    const engine::Vec2 screen{1280, 720};
    struct Case {
        engine::Vec3 target;
        bool off;
        engine::Vec2 at;
        float angle;
    } cases[] = {
        {{0, 0, 10}, false, {0, 0}, 0},         {{10, 0, 1}, true, {600, 0}, 0},   {{0, 0, -10}, true, {0, -320}, -90},
        {{-10, 10, 1}, true, {-320, 320}, 135}, {{0, 10, -5}, true, {0, 320}, 90},
    };
    for (const Case& c : cases) {
        auto p = hotspots::place_indicator(camera, screen, c.target);
        EXPECT_EQ(p.off_screen, c.off);
        EXPECT_NEAR(p.position.x, c.at.x, 0.01f);
        EXPECT_NEAR(p.position.y, c.at.y, 0.01f);
        if (c.off) {
            EXPECT_NEAR(p.angle_degrees, c.angle, 0.01f);
        }
    }
    // A point at 5 units right, 10 ahead: x = 0.5 * 360 / tan(30) = 311.8 px.
    auto near_edge = hotspots::place_indicator(camera, screen, {5, 0, 10});
    EXPECT_FALSE(near_edge.off_screen);
    EXPECT_NEAR(near_edge.position.x, 311.77f, 0.05f);
}

TEST(OffScreenIndicator, TheArrowShowsOnlyWhileTheTargetIsOutOfView) {
    engine::World world;
    engine::Object& cam = world.create_object("cam");
    cam.set_tag("MainCamera");
    cam.add_component<engine::Camera>();
    engine::Object& target = world.create_object("target");
    target.transform().set_position({0, 0, 10});
    engine::Object& arrow = world.create_object("arrow");
    auto& image = arrow.add_component<engine::Image>();
    arrow.add_component<hotspots::OffScreenIndicator>().target = target.weak();
    world.run_frame(0.016f);
    EXPECT_FALSE(image.enabled());
    target.transform().set_position({0, 0, -10});
    world.run_frame(0.016f);
    EXPECT_TRUE(image.enabled());
}

}  // namespace

namespace {

// The arrow points right at angle 0: solid along its middle towards the tip,
// clear above and below the tip, white inside a dark rim.
TEST(OffScreenIndicator, TheArrowPicturePointsRightWithARim) {
    const engine::SpriteHandle arrow = hotspots::make_indicator_arrow(64);
    ASSERT_TRUE(arrow && arrow->texture);
    const engine::Texture& t = *arrow->texture;
    ASSERT_EQ(t.width, 64);
    ASSERT_EQ(t.pixels.size(), 64u * 64u * 4u);
    auto pixel = [&](int x, int y) { return &t.pixels[(static_cast<std::size_t>(y) * 64 + x) * 4]; };
    struct Probe {
        int x, y;
        bool opaque;
        bool white;
    };
    const Probe probes[] = {
        {30, 32, true, true},     // the middle
        {54, 32, true, false},    // near the tip: the rim
        {60, 60, false, false},   // above the tip
        {60, 3, false, false},    // below the tip
        {4, 32, false, false},    // behind the base
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const std::uint8_t* c = pixel(p.x, p.y);
        EXPECT_EQ(c[3] > 200, p.opaque);
        if (p.opaque) {
            EXPECT_EQ(c[0] > 200, p.white);
        }
    }
}

}  // namespace
