// Vectors, quaternions (Euler convention, look rotation guards, raw
// normalisation) and transforms (world/local, own-axis translation).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/object.h"
#include "engine/quat.h"
#include "engine/world.h"

namespace engine_test {
namespace {

using engine::Quat;
using engine::Vec3;

// Angles are in degrees: x is pitch, y is yaw and z is roll. Checking where both +z and +y end up
// fixes the whole rotation, since forward alone would not notice a roll.
TEST(Quat, EulerConventionAndRoundTrip) {
    struct Case {
        Vec3 euler;
        Vec3 forward;  // where +z goes
        Vec3 up;       // where +y goes
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},   // yaw right
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // pitch down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},  // roll left
        {{0, 180, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Quat q = Quat::euler(c.euler);
        EXPECT_TRUE(engine::approx_equal(q * Vec3::forward(), c.forward)) << c.euler.x << "," << c.euler.y;
        EXPECT_TRUE(engine::approx_equal(q * Vec3::up(), c.up)) << c.euler.x << "," << c.euler.y;
    }
    for (Vec3 e : {Vec3{10, 20, 30}, Vec3{350, 5, 0}, Vec3{45, 270, 180}, Vec3{-30, -60, 0}}) {
        Quat q = Quat::euler(e);
        Vec3 back = q.euler_angles();
        // The rotations are compared, not the angles, because different triples can describe the
        // same rotation. An input of -30, for example, must come back as a non-negative angle.
        EXPECT_TRUE(engine::approx_equal(Quat::euler(back), q, 0.01f));
        EXPECT_GE(back.x, 0.0f);
        EXPECT_LT(back.y, 360.0f);
    }
}

// Directions with no usable length give identity. Straight up and straight down are parallel to
// the default up vector, so they need a fallback axis to stay finite.
TEST(Quat, LookRotationGuards) {
    EXPECT_EQ(Quat::look_rotation(Vec3::zero()), Quat::identity());
    // Not exactly zero, but too short to give a reliable direction.
    EXPECT_EQ(Quat::look_rotation({1e-7f, 0, 0}), Quat::identity());
    for (Vec3 dir : {Vec3{0, 1, 0}, Vec3{0, -3, 0}, Vec3{3, 4, 5}, Vec3{0, 0, -1}}) {
        Quat q = Quat::look_rotation(dir);
        EXPECT_TRUE(engine::approx_equal(q * Vec3::forward(), dir.normalized())) << dir.x << dir.y << dir.z;
        EXPECT_TRUE(std::isfinite(q.w));
    }
    // Up stays as close to world up as it can.
    Quat q = Quat::look_rotation({1, 0, 1});
    // The direction is horizontal, so up can match world up exactly.
    EXPECT_TRUE(engine::approx_equal(q * Vec3::up(), Vec3::up()));
    // Forward along a custom up, and along z with up = z.
    EXPECT_TRUE(engine::approx_equal(Quat::look_rotation({0, 0, 1}, {0, 0, 1}) * Vec3::forward(), {0, 0, 1}));
}

TEST(Quat, NormalisedFromRawComponents) {
    // The components come in the order x, y, z, w. The length is 2, so z becomes 2 / 2 = 1.
    Quat q = Quat::normalized_from(0, 0, 2, 0);
    EXPECT_FLOAT_EQ(q.z, 1.0f);
    EXPECT_EQ(Quat::normalized_from(0, 0, 0, 0), Quat::identity());
    // The squared length is about 0.99999, nearly 9e-6 short of one. That is outside the tolerance
    // below, so returning the input unchanged would fail.
    Quat near_unit = Quat::normalized_from(0.0f, 0.99998f, 0.0f, -0.00559f);
    EXPECT_NEAR(near_unit.x * near_unit.x + near_unit.y * near_unit.y + near_unit.z * near_unit.z +
                    near_unit.w * near_unit.w,
                1.0f, 1e-6f);
}

// Both functions stop at the target: lerp by limiting its factor to 1, move_towards by never
// stepping further than what is left.
TEST(Vectors, LerpAndMoveTowards) {
    EXPECT_EQ(engine::lerp(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 2.0f), (Vec3{10, 0, 0}));  // clamped
    EXPECT_EQ(engine::move_towards(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 3.0f), (Vec3{3, 0, 0}));
    EXPECT_EQ(engine::move_towards(Vec3{9, 0, 0}, Vec3{10, 0, 0}, 3.0f), (Vec3{10, 0, 0}));  // no overshoot
    EXPECT_EQ(engine::move_towards(1.0f, 0.0f, 0.25f), 0.75f);
    // Only 0.1 is left, less than the step of 0.25, so the result is exactly the target and not
    // -0.15.
    EXPECT_EQ(engine::move_towards(0.1f, 0.0f, 0.25f), 0.0f);
    EXPECT_EQ(Vec3::zero().normalized(), Vec3::zero());
}

TEST(Transform, WorldLocalAndOwnAxes) {
    engine::World world;
    engine::Object& parent = world.create_object("Parent");
    parent.transform().set_position({0, 0, 10});
    parent.transform().set_rotation(Quat::euler(0, 90, 0));
    parent.transform().set_local_scale({2, 2, 2});
    engine::Object& child = world.create_object("Child", &parent);
    child.transform().set_local_position({0, 0, 1});
    // Scale, then rotation, then position: (0, 0, 1) doubles to (0, 0, 2), the yaw turns it to (2,
    // 0, 0), and the parent's position makes it (2, 0, 10).
    EXPECT_TRUE(engine::approx_equal(child.transform().position(), {2, 0, 10}));
    EXPECT_TRUE(engine::approx_equal(child.transform().forward(), {1, 0, 0}));
    EXPECT_TRUE(engine::approx_equal(child.transform().right(), {0, 0, -1}));

    child.transform().set_position({0, 0, 0});
    // The same steps backwards: the offset (0, 0, -10) turns back to (10, 0, 0), and dividing by
    // the scale gives (5, 0, 0).
    EXPECT_TRUE(engine::approx_equal(child.transform().local_position(), {5, 0, 0}));
    EXPECT_TRUE(engine::approx_equal(child.transform().position(), {0, 0, 0}));

    // The distance is in world units, so the parent's scale of 2 does not turn this into a move of
    // 2.
    child.transform().translate({0, 0, 1});  // along its own forward (+x in the world)
    EXPECT_TRUE(engine::approx_equal(child.transform().position(), {1, 0, 0}));
    child.transform().translate({0, 1, 0}, engine::Space::World);
    EXPECT_TRUE(engine::approx_equal(child.transform().position(), {1, 1, 0}));

    // The target lies 5 units along -z from (1, 1, 0), so only the direction counts.
    child.transform().look_at({1, 1, -5});
    EXPECT_TRUE(engine::approx_equal(child.transform().forward(), {0, 0, -1}));
    Quat before = child.transform().rotation();
    child.transform().look_at(child.transform().position());  // zero direction: unchanged
    EXPECT_TRUE(engine::approx_equal(child.transform().rotation(), before));
}

}  // namespace
}  // namespace engine_test
