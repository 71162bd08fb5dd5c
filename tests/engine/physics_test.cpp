// Ray casts against colliders (nearest hit, inactive and disabled skipped,
// layers, shapes) and the pointer events the gaze and mouse pointers raise.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/object.h"
#include "engine/world.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::BoxCollider;
using engine::Object;
using engine::Ray;
using engine::Vec3;
using engine::World;

// The collider keeps its default size, whose front face lies half a unit before the centre: a box
// at z = 5 is hit at 4.5 from the origin, one at z = 10 at 9.5. The world owns the object; the
// reference only borrows it.
Object& box_at(World& world, const char* name, Vec3 position) {
    Object& o = world.create_object(name);
    o.transform().set_position(position);
    o.add_component<BoxCollider>();
    return o;
}

TEST(RayCast, NearestOfTwoAndSkipsInactiveOrDisabled) {
    struct Case {
        const char* name;
        // Runs after both boxes are in place and may be empty, so the loop tests it before
        // calling. The first case passes nullptr and casts against the untouched scene.
        std::function<void(Object& near, Object& far)> prepare;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    const std::vector<Case> cases = {
        {"nearest of two", nullptr, "Near", 4.5f},
        {"inactive near object is skipped", [](Object& n, Object&) { n.set_active(false); }, "Far", 9.5f},
        {"inactive parent skips the child", [](Object& n, Object&) { n.parent()->set_active(false); }, "Far", 9.5f},
        {"disabled collider is skipped", [](Object& n, Object&) { n.get_component<BoxCollider>()->set_enabled(false); },
         "Far", 9.5f},
        {"layer not in the mask is skipped", [](Object& n, Object&) { n.set_layer(5); }, "Far", 9.5f},
        {"both inactive: no hit",
         [](Object& n, Object& f) {
             n.set_active(false);
             f.set_active(false);
         },
         nullptr, 0.0f},
        {"dying object is skipped", [](Object& n, Object&) { n.destroy(); }, "Far", 9.5f},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, since prepare switches off, relayers or destroys objects
        // that the next case needs intact.
        World world;
        Object& holder = world.create_object("Holder");
        // Far is created before Near, so a cast that merely returned the first collider it met
        // would fail the nearest-hit case.
        Object& far = box_at(world, "Far", {0, 0, 10});
        Object& near = box_at(world, "Near", {0, 0, 5});
        // Holder stays at the origin, so Near still sits at z = 5 under it. The parent is there
        // for the case that deactivates it and expects the child to be skipped.
        near.set_parent(&holder);
        if (c.prepare) c.prepare(near, far);
        // The direction has length 2 on purpose: the expected 4.5 holds only if distance is
        // measured in world units, not in multiples of the direction. The mask clears just the bit
        // of layer 5. No frame runs between prepare and the cast, so a destroyed object must drop
        // out at once.
        auto hit = world.ray_cast(Ray{{0, 0, 0}, {0, 0, 2}}, 100.0f, ~engine::layer_bit(5));
        if (!c.expected) {
            EXPECT_FALSE(hit.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << c.name;
        EXPECT_EQ(hit->object->name(), c.expected) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
        // The ray runs from the origin along +z, so the hit point's z equals the distance.
        EXPECT_TRUE(engine::approx_equal(hit->point, {0, 0, c.distance})) << c.name;
        EXPECT_EQ(hit->collider, hit->object->get_component<BoxCollider>()) << c.name;
    }
}

TEST(RayCast, ShapesDistanceAndTransforms) {
    World world;
    Object& sphere = world.create_object("Sphere");
    sphere.transform().set_position({0, 0, 10});
    sphere.transform().set_local_scale({2, 2, 2});
    // The scale of 2 makes the effective radius 2, so the surface facing the origin is at 10 - 2 =
    // 8.
    sphere.add_component<engine::SphereCollider>().radius = 1.0f;

    Object& mesh = world.create_object("Mesh");
    mesh.transform().set_position({5, 0, 0});
    mesh.transform().set_rotation(engine::Quat::euler(0, 90, 0));  // its local +z is world +x
    auto& triangles = mesh.add_component<engine::MeshCollider>().triangles;
    // The triangle lies in the local plane z = 0, which the rotation stands upright at world x =
    // 5, across a ray along +x. Its apex is at y = 1, so a ray at height 3 passes over it.
    triangles.push_back({Vec3{-1, -1, 0}, Vec3{1, -1, 0}, Vec3{0, 1, 0}});

    auto sphere_hit = world.ray_cast(Ray{{0, 0, 0}, {0, 0, 1}});
    ASSERT_TRUE(sphere_hit);
    EXPECT_NEAR(sphere_hit->distance, 8.0f, 1e-4f);                 // radius scaled by 2
    EXPECT_FALSE(world.ray_cast(Ray{{0, 0, 0}, {0, 0, 1}}, 7.9f));  // beyond max distance

    auto mesh_hit = world.ray_cast(Ray{{0, 0, 0}, {1, 0, 0}});
    ASSERT_TRUE(mesh_hit);
    EXPECT_EQ(mesh_hit->object, &mesh);
    EXPECT_NEAR(mesh_hit->distance, 5.0f, 1e-4f);
    EXPECT_FALSE(world.ray_cast(Ray{{0, 3, 0}, {1, 0, 0}}));   // above the triangle
    EXPECT_FALSE(world.ray_cast(Ray{{0, 0, 0}, {-1, 0, 0}}));  // pointing away
    EXPECT_FALSE(world.ray_cast(Ray{{0, 0, 0}, {0, 0, 0}}));   // no direction

    // The +z ray meets the sphere alone, because the mesh stands off to the side at x = 5.
    auto all = world.ray_cast_all(Ray{{0, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(all.size(), 1u);
}

// A camera at the origin facing +z with one recorded box straight ahead, so the gaze rests on the
// target until look() turns it away.
class PointerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Object& camera_object = world.create_object("Camera");
        // The world finds its main camera by this tag; an untagged one is not returned.
        camera_object.set_tag("MainCamera");
        camera = &camera_object.add_component<engine::Camera>();
        target = &box_at(world, "Target", {0, 0, 5});
        target->add_component<Recorder>(events, "T");
        // Drops whatever was logged while the scene was built. T.start still appears later,
        // because it is raised in the first frame.
        events->clear();
    }
    // Only turns the camera; the hover change and its events come with the next run_frame.
    void look(Vec3 forward) { camera->transform().set_rotation(engine::Quat::look_rotation(forward)); }

    // Declared before the world, so it is destroyed after it and outlives the components and
    // callbacks that write to it.
    std::shared_ptr<Events> events = std::make_shared<Events>();
    World world;
    // Both pointers refer to things the world owns, and are valid only while it keeps them.
    engine::Camera* camera = nullptr;
    Object* target = nullptr;
};

TEST_F(PointerFixture, GazeRaisesEnterAndExitOnChange) {
    world.mouse_pointer().enabled = false;
    world.gaze_pointer().enabled = true;
    world.run_frame(0.1f);  // T.start, then enter
    world.run_frame(0.1f);  // still looking: nothing new
    look({1, 0, 0});
    world.run_frame(0.1f);
    look({0, 0, 1});
    // The camera faces the target again, but with its collider off there must be no second enter.
    target->get_component<BoxCollider>()->set_enabled(false);
    world.run_frame(0.1f);  // collider off: not hit
    EXPECT_EQ(*events, (Events{"T.start", "T.pointer_enter", "T.pointer_exit"}));
    EXPECT_EQ(world.gaze_pointer().hovered(), nullptr);
}

TEST_F(PointerFixture, MouseClickNeedsReleaseOverThePressedCollider) {
    const engine::Vec2 centre{640, 360};
    const engine::Vec2 corner{0, 0};
    world.input().move_mouse_to(centre);
    world.run_frame(0.1f);
    // The frame before has used up T.start and the enter events, leaving only the click sequence
    // to compare.
    events->clear();
    world.input().press_mouse(engine::MouseButton::Left);
    // Press and release both arrive before one frame, so a quick click must still yield down, up
    // and click together.
    world.input().release_mouse(engine::MouseButton::Left);
    world.run_frame(0.1f);
    EXPECT_EQ(*events, (Events{"T.pointer_down", "T.pointer_up", "T.pointer_click", "T.mouse_up_as_button"}));

    events->clear();
    world.input().press_mouse(engine::MouseButton::Left);
    world.run_frame(0.1f);
    // The exit is raised before the release is handled, yet the up still goes to the target that
    // took the press.
    world.input().move_mouse_to(corner);  // released elsewhere: up, but no click
    world.input().release_mouse(engine::MouseButton::Left);
    world.run_frame(0.1f);
    EXPECT_EQ(*events, (Events{"T.pointer_down", "T.pointer_exit", "T.mouse_exit", "T.pointer_up"}));
}

TEST_F(PointerFixture, EventTriggerEntriesAndTheGazeTriggerSwitch) {
    world.mouse_pointer().enabled = false;
    auto& trigger = target->add_component<engine::EventTrigger>();
    trigger.add(engine::PointerEvent::Enter, Callback_Delegate::unbound([&] { events->push_back("entry.enter"); }));
    trigger.add(engine::PointerEvent::Exit, Callback_Delegate::unbound([&] { events->push_back("entry.exit"); }));
    // Disabling the trigger silences its own entries only; the recorder on the same object goes on
    // hearing the first enter and exit.
    trigger.set_enabled(false);  // the gaze trigger off: its entries are silent
    world.gaze_pointer().enabled = true;
    world.run_frame(0.1f);
    look({1, 0, 0});
    world.run_frame(0.1f);
    // Enabled before the camera turns back, so just the second enter reaches an entry.
    trigger.set_enabled(true);
    look({0, 0, 1});
    world.run_frame(0.1f);
    EXPECT_EQ(*events, (Events{"T.start", "T.pointer_enter", "T.pointer_exit", "T.pointer_enter", "entry.enter"}));
}

// The gaze-only entries hear the gaze pointer and never the mouse, so a
// reticle armed by them is armed by looking, not by a mouse resting there.
TEST_F(PointerFixture, GazeEntriesHearOnlyTheGazePointer) {
    auto& trigger = target->add_component<engine::EventTrigger>();
    const std::pair<engine::PointerEvent, const char*> kinds[] = {{engine::PointerEvent::Enter, "enter"},
                                                                  {engine::PointerEvent::Exit, "exit"},
                                                                  {engine::PointerEvent::GazeEnter, "gaze_enter"},
                                                                  {engine::PointerEvent::GazeExit, "gaze_exit"}};
    for (const auto& [kind, label] : kinds) {
        // The callback runs in later frames, so it keeps its own copy of the label instead of a
        // reference to the loop's variable.
        const std::string text = label;
        trigger.add(kind, Callback_Delegate::unbound([this, text] { events->push_back(text); }));
    }
    world.run_frame(0.1f);
    events->clear();
    // The mouse alone: over the target, then off it.
    world.input().move_mouse_to({640, 360});
    world.run_frame(0.1f);
    world.input().move_mouse_to({0, 0});
    world.run_frame(0.1f);
    // Plain enter and exit entries answer the mouse too, between the recorder's pointer and mouse
    // events; the gaze entries stay silent.
    EXPECT_EQ(*events, (Events{"T.pointer_enter", "enter", "T.mouse_enter", "T.pointer_exit", "exit", "T.mouse_exit"}));
    // The gaze alone: on the target, then away.
    events->clear();
    world.mouse_pointer().enabled = false;
    world.gaze_pointer().enabled = true;
    world.run_frame(0.1f);
    look({1, 0, 0});
    world.run_frame(0.1f);
    // The gaze raises the plain entries first, then the gaze ones, and no mouse_enter or
    // mouse_exit.
    EXPECT_EQ(*events, (Events{"T.pointer_enter", "enter", "gaze_enter", "T.pointer_exit", "exit", "gaze_exit"}));
}

TEST(Camera, ScreenPointToRay) {
    World world;
    Object& o = world.create_object("Camera");
    auto& camera = o.add_component<engine::Camera>();
    // The angle is vertical: half of it is 45 degrees, whose tangent is 1, so the ray through the
    // top edge climbs one unit for each unit forward. Screen y grows upwards, as y = 720 is the
    // top.
    camera.field_of_view = 90.0f;
    Ray centre = camera.screen_point_to_ray({640, 360}, {1280, 720});
    EXPECT_TRUE(engine::approx_equal(centre.direction, {0, 0, 1}));
    Ray top = camera.screen_point_to_ray({640, 720}, {1280, 720});
    EXPECT_TRUE(engine::approx_equal(top.direction, Vec3{0, 1, 1}.normalized()));
    EXPECT_EQ(world.main_camera(), nullptr);  // not tagged
    o.set_tag("MainCamera");
    EXPECT_EQ(world.main_camera(), &camera);
    camera.set_enabled(false);
    EXPECT_TRUE(world.cameras().empty());
}

// A world point goes back to the screen point whose ray passes through it,
// from a turned camera; behind the near plane or beyond the far one it does
// not show.
TEST(Camera, WorldToScreenPointUndoesTheRay) {
    World world;
    Object& o = world.create_object("Camera");
    auto& camera = o.add_component<engine::Camera>();
    camera.field_of_view = 60.0f;
    o.transform().set_position({1.0f, 2.0f, 3.0f});
    o.transform().set_rotation(engine::Quat::look_rotation(Vec3{0.3f, -0.2f, 1.0f}.normalized()));
    const engine::Vec2 screen{1280, 720};
    for (const engine::Vec2 p :
         {engine::Vec2{640, 360}, engine::Vec2{10, 700}, engine::Vec2{1200, 40}, engine::Vec2{-100, 360}}) {
        const Ray ray = camera.screen_point_to_ray(p, screen);
        // A point 25 units along the ray lies between the near and far planes. The sample at x =
        // -100 is off the screen and must still come back, so the result is not limited to the
        // visible area.
        const std::optional<engine::Vec2> back = camera.world_to_screen_point(ray.point_at(25.0f), screen);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->x, p.x, 0.05f);
        EXPECT_NEAR(back->y, p.y, 0.05f);
    }
    EXPECT_FALSE(camera.world_to_screen_point(o.transform().position() - o.transform().forward() * 5.0f, screen));
    EXPECT_FALSE(camera.world_to_screen_point(o.transform().position() + o.transform().forward() * 2000.0f, screen));
}

}  // namespace
}  // namespace engine_test
