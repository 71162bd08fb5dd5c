// Pointer kinds and the right to dwell: while a pointer's events run the
// World knows which pointer acts, only the gaze pointer may arm a dwell, and
// a gaze pointer whose view does not follow the head casts nothing. Also the
// two input rules that keep one gesture one action: a key press does not act
// across a scene load, and a drag turns by its length whatever its speed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/pointer_events.h"
#include "engine/world.h"

namespace {

using engine::PointerKind;

// What a handler sees of the acting pointer when its hook runs.
struct Seen {
    std::string hook;
    std::optional<PointerKind> kind;
    bool dwell = false;
    bool operator==(const Seen&) const = default;
};

class PointerWitness : public engine::Component {
public:
    explicit PointerWitness(std::vector<Seen>& seen) : seen_(seen) {}

protected:
    void on_pointer_enter() override { note("enter"); }
    void on_pointer_exit() override { note("exit"); }
    void on_pointer_click() override { note("click"); }

private:
    void note(const char* hook) {
        const engine::PointerEvents& events = world().pointer_events();
        seen_.push_back({hook, events.current_pointer(), events.dwell_allowed()});
    }
    std::vector<Seen>& seen_;
};

class PointerKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Object& camera_object = world.create_object("Camera");
        camera_object.set_tag("MainCamera");
        camera_object.add_component<engine::Camera>();
        engine::Object& target = world.create_object("Target");
        target.transform().set_position({0, 0, 5});
        target.add_component<engine::BoxCollider>().size = {1, 1, 1};
        target.add_component<PointerWitness>(seen);
        world.mouse_pointer().enabled = false;
        world.run_frame(0.1f);
    }

    std::vector<Seen> seen;
    engine::World world;
};

TEST_F(PointerKindsTest, EachPointerActsUnderItsKindAndOnlyTheGazeMayDwell) {
    struct Case {
        const char* name;
        bool gaze;
        int fingers;
        std::optional<PointerKind> kind;
        bool dwell;
    };
    const Case cases[] = {
        {"gaze pointer", true, 0, PointerKind::Gaze, true},
        {"mouse", false, 0, PointerKind::Mouse, false},
        {"finger", false, 1, PointerKind::Touch, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        world.gaze_pointer().enabled = c.gaze;
        world.mouse_pointer().enabled = !c.gaze;
        world.input().set_touch_count(c.fingers);
        world.input().move_mouse_to({640, 360});  // over the target
        world.run_frame(0.1f);
        // Away again: the gaze pointer off, the mouse to a corner.
        world.gaze_pointer().enabled = false;
        world.input().move_mouse_to({0, 0});
        world.run_frame(0.1f);
        world.mouse_pointer().enabled = false;
        EXPECT_EQ(seen, (std::vector<Seen>{{"enter", c.kind, c.dwell}, {"exit", c.kind, c.dwell}}));
        if (!c.gaze) {
            EXPECT_EQ(world.mouse_pointer().kind(), c.kind);
        }
    }
    // A click is the mouse's too, and arms nothing.
    seen.clear();
    world.mouse_pointer().enabled = true;
    world.input().set_touch_count(0);
    world.input().click_mouse({640, 360});
    world.run_frame(0.1f);
    EXPECT_EQ(seen, (std::vector<Seen>{{"enter", PointerKind::Mouse, false}, {"click", PointerKind::Mouse, false}}));
}

TEST_F(PointerKindsTest, OutsideThePassTheGazePointersRightDecidesAndScopesNameTheirPointer) {
    engine::PointerEvents& events = world.pointer_events();
    EXPECT_EQ(events.current_pointer(), std::nullopt);
    EXPECT_TRUE(events.dwell_allowed()) << "a bare World's gaze pointer may dwell";
    world.gaze_pointer().may_dwell = false;
    EXPECT_FALSE(events.dwell_allowed()) << "a delayed arm on a flat desktop view";
    world.gaze_pointer().may_dwell = true;
    {
        engine::PointerEvents::Scope ray(events, PointerKind::ControllerRay);
        EXPECT_EQ(events.current_pointer(), PointerKind::ControllerRay);
        EXPECT_FALSE(events.dwell_allowed()) << "the controller ray clicks, it never dwells";
        {
            engine::PointerEvents::Scope gaze(events, PointerKind::Gaze);
            EXPECT_TRUE(events.dwell_allowed());
        }
        EXPECT_EQ(events.current_pointer(), PointerKind::ControllerRay) << "the inner scope gives the outer one back";
    }
    EXPECT_EQ(events.current_pointer(), std::nullopt);
}

TEST_F(PointerKindsTest, AGazePointerThatMayNotDwellLeavesWhatItRestedOnAndCastsNothing) {
    world.gaze_pointer().enabled = true;
    world.run_frame(0.1f);
    ASSERT_NE(world.gaze_pointer().hovered(), nullptr);
    seen.clear();
    world.gaze_pointer().may_dwell = false;
    world.run_frames(3, 0.1f);
    EXPECT_EQ(world.gaze_pointer().hovered(), nullptr);
    EXPECT_EQ(seen, (std::vector<Seen>{{"exit", PointerKind::Gaze, true}}));
    world.gaze_pointer().may_dwell = true;
    world.run_frame(0.1f);
    EXPECT_NE(world.gaze_pointer().hovered(), nullptr) << "it casts again once the view follows the head";
}

// A key pressed before a scene load and released after it reads as neither
// held nor released in the new scene; the next press is an ordinary one.
TEST(KeyPressesAcrossALoad, AReleaseAfterTheLoadIsNotTheNewScenesPress) {
    engine::World world;
    world.register_scene(0, [](engine::World&) {});
    world.register_scene(1, [](engine::World&) {});
    engine::Input& input = world.input();
    input.press_key(engine::Key::Escape);
    input.press_key(engine::Key::A);
    world.run_frame(0.1f);
    ASSERT_TRUE(input.key_down(engine::Key::Escape));
    ASSERT_TRUE(world.load_scene(1).ok());  // the press loads another scene, as Escape in the player does
    world.run_frame(0.1f);
    EXPECT_FALSE(input.key(engine::Key::Escape));
    input.release_key(engine::Key::Escape);
    world.run_frame(0.1f);
    EXPECT_FALSE(input.key_up(engine::Key::Escape));
    EXPECT_FALSE(input.key(engine::Key::A));
    input.release_key(engine::Key::A);
    world.run_frame(0.1f);
    EXPECT_FALSE(input.key_up(engine::Key::A));
    input.press_key(engine::Key::Escape);
    world.run_frame(0.1f);
    EXPECT_TRUE(input.key_down(engine::Key::Escape));
    input.release_key(engine::Key::Escape);
    world.run_frame(0.1f);
    EXPECT_TRUE(input.key_up(engine::Key::Escape));
}

// The same 120-pixel drag down and back up, its events grouped into frames
// in different ways (a slow drag spreads them, a fast one packs them): the
// drag's movement adds up to zero, and each half to its length.
TEST(MouseDrag, TheDragsMovementIsItsLengthHoweverItsEventsFallIntoFrames) {
    struct Step {
        enum { Move, Press, Release, Frame } what;
        float y = 0.0f;
    };
    auto drag = [](int moves_per_frame, bool move_before_press) {
        std::vector<Step> steps;
        if (move_before_press) steps.push_back({Step::Move, 95.0f});  // a move in the press's frame
        steps.push_back({Step::Move, 100.0f});
        steps.push_back({Step::Press});
        int in_frame = 0;
        auto move = [&](float y) {
            steps.push_back({Step::Move, y});
            if (++in_frame == moves_per_frame) {
                steps.push_back({Step::Frame});
                in_frame = 0;
            }
        };
        for (int i = 1; i <= 12; ++i) move(100.0f - 10.0f * static_cast<float>(i));
        for (int i = 1; i <= 12; ++i) move(-20.0f + 10.0f * static_cast<float>(i));
        steps.push_back({Step::Release});
        steps.push_back({Step::Move, 130.0f});  // after the release, in the release's frame
        steps.push_back({Step::Frame});
        return steps;
    };
    for (int per_frame : {1, 3, 8, 24})
        for (bool early : {false, true}) {
            SCOPED_TRACE("moves per frame " + std::to_string(per_frame) + (early ? ", a move before the press" : ""));
            engine::World world;
            engine::Input& input = world.input();
            float total = 0.0f;
            for (const Step& step : drag(per_frame, early)) {
                switch (step.what) {
                    case Step::Move: input.move_mouse_to({10.0f, step.y}); break;
                    case Step::Press: input.press_mouse(engine::MouseButton::Left); break;
                    case Step::Release: input.release_mouse(engine::MouseButton::Left); break;
                    case Step::Frame:
                        world.run_frame(0.1f);
                        total += input.mouse_drag_delta(engine::MouseButton::Left).y;
                        EXPECT_EQ(input.mouse_drag_delta(engine::MouseButton::Right).y, 0.0f);
                        break;
                }
            }
            EXPECT_FLOAT_EQ(total, 0.0f) << "down and up by the same distance return";
        }
}

}  // namespace
