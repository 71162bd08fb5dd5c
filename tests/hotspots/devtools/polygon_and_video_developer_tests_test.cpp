#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/world.h"
#include "hotspots/devtools/polygon_developer_tests.h"
#include "hotspots/devtools/video_developer_tests.h"
#include "platform/video/fake_video_player.h"

namespace {

using engine::Vec2;

float area_of(const std::vector<Vec2>& points, const std::vector<int>& triangles) {
    float sum = 0.0f;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Vec2 a = points[static_cast<std::size_t>(triangles[i])];
        const Vec2 b = points[static_cast<std::size_t>(triangles[i + 1])];
        const Vec2 c = points[static_cast<std::size_t>(triangles[i + 2])];
        sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return sum;
}

// Every simple outline, either winding, is covered by n - 2 triangles of its
// own area; fewer than three points give none, and a crossed outline gives up
// with fewer than it would need.
TEST(Triangulator_Kesh, CoversASimpleOutlineWithItsOwnArea) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        std::size_t triangles;
        float area;
    };
    const std::vector<Case> cases = {
        {"square, counter-clockwise", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 2, 4.0f},
        {"square, clockwise", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 2, 4.0f},
        {"an L, concave", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 4, 5.0f},
        {"a triangle", {{0, 0}, {4, 0}, {0, 3}}, 1, 6.0f},
        {"two points", {{0, 0}, {1, 1}}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> found = Triangulator_Kesh(c.points).Triangulate();
        ASSERT_EQ(found.size(), 3 * c.triangles);
        EXPECT_NEAR(area_of(c.points, found), c.area, 1e-4f);
        for (int index : found) {
            EXPECT_GE(index, 0);
            EXPECT_LT(index, static_cast<int>(c.points.size()));
        }
    }
    // A bow tie crosses itself: the tries run out before it is covered.
    const std::vector<int> crossed = Triangulator_Kesh({{0, 0}, {2, 2}, {2, 0}, {0, 2}}).Triangulate();
    EXPECT_LT(crossed.size(), 6u);
}

// The found triangles come last-found first.
TEST(Triangulator_Kesh, ReturnsTheTrianglesReversed) {
    const std::vector<int> found = Triangulator_Kesh({{0, 0}, {2, 0}, {2, 2}, {0, 2}}).Triangulate();
    ASSERT_EQ(found.size(), 6u);
    // Ear-clipping a counter-clockwise square takes (3, 0, 1) first and
    // (1, 2, 3) last; the list is that, backwards.
    EXPECT_EQ(found, (std::vector<int>{3, 2, 1, 1, 0, 3}));
}

// P plays the fixed address into the raw image, T pauses, P resumes, S stops.
TEST(VIdeoTest, KeysPlayPauseAndStopTheFixedAddress) {
    engine::World world;
    engine::Object& holder = world.create_object("VIdeoTest");
    engine::RawImage& image = world.create_object("Image").add_component<engine::RawImage>();
    VIdeoTest& test = holder.add_component<VIdeoTest>();
    auto player = std::make_unique<platform::FakeVideoPlayer>();
    platform::FakeVideoPlayer* fake = player.get();
    fake->set_prepare_updates(3);
    fake->set_frame_size(32, 16);
    test.vp = std::move(player);
    test.url = "file:///videos/test.mp4";
    test.image = image;
    world.run_frame(0.02f);

    world.input().press_key(engine::Key::P);
    world.run_frame(0.02f);
    world.input().release_key(engine::Key::P);
    EXPECT_EQ(fake->address(), "file:///videos/test.mp4");
    world.run_for(1.5f, 0.02f);
    EXPECT_TRUE(fake->is_playing());
    EXPECT_TRUE(test.playing_video);
    EXPECT_EQ(image.texture.get() != nullptr, true) << "the player's picture shows in the image";

    world.input().press_key(engine::Key::T);
    world.run_frame(0.02f);
    world.input().release_key(engine::Key::T);
    EXPECT_TRUE(test.paused);
    EXPECT_FALSE(fake->is_playing());

    world.input().press_key(engine::Key::P);
    world.run_frame(0.02f);
    world.input().release_key(engine::Key::P);
    EXPECT_FALSE(test.paused);
    EXPECT_TRUE(fake->is_playing()) << "a play after a pause resumes";

    world.input().press_key(engine::Key::S);
    world.run_frame(0.02f);
    world.input().release_key(engine::Key::S);
    EXPECT_FALSE(test.playing_video);
    EXPECT_FALSE(fake->is_playing());
}

}  // namespace
