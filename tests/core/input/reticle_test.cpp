// The reticle's fill and the shared gaze protocol on the stepped clock.
#include <gtest/gtest.h>

#include "control_probe.h"
#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/input/reticle_prefab.h"
#include "engine/event_trigger.h"
#include "engine/world.h"

namespace {

using engine::FillMethod;
using gaze::Placement;
using input_test::ControlProbe;

// dt and speed chosen so the fill reaches 1 exactly: 0.25 per frame.
constexpr float kDt = 0.125f;

// Fixture with one world, one live reticle and a log shared by the probes. Tests step the world by
// kDt and read the log for which actions ran and in what order. A full fill takes four frames and
// its action runs in the fifth, which is why so many tests run five.
class ReticleTest : public ::testing::Test {
protected:
    // Uses world_, so world_ has to stay declared above reticle_: members are initialised in
    // declaration order, not in the order written here.
    ReticleTest() : reticle_(input::build_reticle(world_, nullptr, {.speed = 2.0f})) {}

    // Each probe writes to the same log_, with its label as the prefix ("a" gives "a.Act"), so one
    // comparison checks both which controls acted and their order. The reference is good only
    // while the probe's object lives in the world.
    ControlProbe& control(const std::string& label) {
        ControlProbe& probe = world_.create_object(label).add_component<ControlProbe>();
        probe.log = &log_;
        probe.label = label;
        return probe;
    }
    float fill() const { return reticle_.fillBar->fill_amount(); }
    // The animator's flag is separate from reticle_.grow: after a completed fill grow is false
    // while this one stays true until a Shrink.
    bool animator_grow() const { return reticle_.anim->get_bool("grow"); }

    engine::World world_;
    ReticleAndFillbar& reticle_;
    std::vector<std::string> log_;
};

TEST_F(ReticleTest, IsTheLiveReticleWithItsStartValues) {
    EXPECT_EQ(ReticleAndFillbar::ins.get(), &reticle_);
    EXPECT_TRUE(reticle_.gaze_interactable);
    EXPECT_EQ(reticle_.fill_time, 1.0f);
    EXPECT_EQ(reticle_.id, -1);
    EXPECT_TRUE(reticle_.callback_delegate.empty());
    // A second reticle removes itself; the first stays.
    ReticleAndFillbar& second = input::build_reticle(world_, nullptr);
    // The second reticle is only marked for destruction here. The frame below lets the removal
    // take place, and ins is read again afterwards to show that it did not take the first
    // reticle's place with it.
    EXPECT_TRUE(second.object().destroying());
    world_.run_frame(kDt);
    EXPECT_EQ(ReticleAndFillbar::ins.get(), &reticle_);
}

TEST_F(ReticleTest, FillMethodsCycleStartingWithHorizontal) {
    // Five methods, then the first two again to show the wrap from Radial360 back to Horizontal.
    const FillMethod expected[] = {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial90,
                                   FillMethod::Radial180,  FillMethod::Radial360, FillMethod::Horizontal,
                                   FillMethod::Vertical};
    for (FillMethod method : expected) {
        reticle_.Grow_With_Call_Back();
        EXPECT_EQ(reticle_.imgf, method);
        EXPECT_EQ(reticle_.fillBar->fill_method, method);
        // A grow during a running fill keeps the method it has, so without this Shrink the next
        // call would not advance the cycle.
        reticle_.Shrink();
    }
}

TEST_F(ReticleTest, RunsThePendingActionOnceTheFrameAfterTheFillTime) {
    ControlProbe& a = control("a");
    ASSERT_TRUE(gaze::place(Placement::SetWhenFree, Callback_Delegate(a, &ControlProbe::Act)));
    EXPECT_TRUE(reticle_.grow);
    EXPECT_TRUE(animator_grow());
    EXPECT_EQ(fill(), 0.0f);
    // 1 / 2 s = 4 frames of 0.125 s fill the ring; the action runs in the fifth.
    world_.run_frames(4, kDt);
    // Exact comparison is fine here, because 0.25 and its sums up to 1 have exact float
    // representations.
    EXPECT_EQ(fill(), 1.0f);
    EXPECT_TRUE(log_.empty());
    world_.run_frame(kDt);
    EXPECT_EQ(log_, std::vector<std::string>{"a.Act"});
    EXPECT_FALSE(reticle_.grow);
    EXPECT_EQ(fill(), 0.0f);
    EXPECT_TRUE(reticle_.callback_delegate.empty());
    EXPECT_TRUE(animator_grow()) << "left on until the next Shrink";
    // Staying on the control starts no second fill.
    world_.run_frames(20, kDt);
    EXPECT_EQ(log_.size(), 1u);
}

TEST_F(ReticleTest, PlacementRules) {
    struct Case {
        const char* name;
        // Whether a's action already sits in the slot when b's is placed.
        bool earlier_pending;
        Placement rule;
        bool placed;
        std::vector<std::string> runs;  // on completion
    };
    const Case cases[] = {
        {"set when free, slot free", false, Placement::SetWhenFree, true, {"b.Act"}},
        {"set when free, slot taken", true, Placement::SetWhenFree, false, {"a.Act"}},
        {"replace, slot free", false, Placement::Replace, true, {"b.Act"}},
        {"replace, slot taken", true, Placement::Replace, true, {"b.Act"}},
        {"append, slot free", false, Placement::Append, true, {"b.Act"}},
        {"append, slot taken", true, Placement::Append, true, {"a.Act", "b.Act"}},
    };
    ControlProbe& a = control("a");
    ControlProbe& b = control("b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        // Shrink alone keeps the pending action, so the slot is cleared separately; together they
        // give each case an empty slot and no running fill.
        reticle_.callback_delegate.clear();
        reticle_.Shrink();
        // Assigned directly rather than through gaze::place, so no fill starts and grow below
        // reflects only what b's placement did.
        if (c.earlier_pending) reticle_.callback_delegate = Callback_Delegate(a, &ControlProbe::Act);
        EXPECT_EQ(gaze::place(c.rule, Callback_Delegate(b, &ControlProbe::Act)), c.placed);
        // A refused set-when-free starts no fill and leaves the slot as it was.
        EXPECT_EQ(reticle_.grow, c.placed);
        if (!c.placed) {
            EXPECT_TRUE(reticle_.callback_delegate.is(a, &ControlProbe::Act));
            // The refused placement started no fill, so one is started by hand; the earlier action
            // then completes within the same five frames as in the other cases.
            reticle_.Grow_With_Call_Back();
        }
        world_.run_frames(5, kDt);
        EXPECT_EQ(log_, c.runs);
    }
}

TEST_F(ReticleTest, LookingAwayClearsWhateverIsPending) {
    ControlProbe& a = control("a");
    ControlProbe& b = control("b");
    gaze::place(Placement::SetWhenFree, Callback_Delegate(a, &ControlProbe::Act));
    world_.run_frames(2, kDt);
    // a's action holds the slot, half way through its fill (2 x 0.25), so b gets nothing. The
    // leave that follows still clears a's action: it does not check whose action is pending.
    gaze::place(Placement::SetWhenFree, Callback_Delegate(b, &ControlProbe::Act));  // refused
    gaze::leave();                                                                  // b's exit
    EXPECT_TRUE(reticle_.callback_delegate.empty());
    EXPECT_FALSE(reticle_.grow);
    EXPECT_FALSE(animator_grow());
    EXPECT_EQ(fill(), 0.0f);
    world_.run_frames(20, kDt);
    EXPECT_TRUE(log_.empty());
}

TEST_F(ReticleTest, ShrinkKeepsThePendingActionForTheNextFill) {
    ControlProbe& a = control("a");
    gaze::place(Placement::SetWhenFree, Callback_Delegate(a, &ControlProbe::Act));
    world_.run_frames(2, kDt);
    reticle_.Shrink();
    world_.run_frames(10, kDt);
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(reticle_.callback_delegate.empty());
    // The slot was never emptied, so starting a fill is enough to get a's action run, with no new
    // placement.
    reticle_.Grow_With_Call_Back();
    world_.run_frames(5, kDt);
    EXPECT_EQ(log_, std::vector<std::string>{"a.Act"});
}

TEST_F(ReticleTest, AGrowDuringAFillKeepsTheRunningFill) {
    ControlProbe& a = control("a");
    ControlProbe& b = control("b");
    gaze::place(Placement::SetWhenFree, Callback_Delegate(a, &ControlProbe::Act));
    // Three frames bring the fill to 0.75. After the replacement, one frame fills the ring and the
    // next runs b. A fill restarted by the replacement would need five frames, and the log would
    // still be empty after two.
    world_.run_frames(3, kDt);
    const FillMethod method = reticle_.imgf;
    gaze::place(Placement::Replace, Callback_Delegate(b, &ControlProbe::Act));
    EXPECT_EQ(reticle_.imgf, method);
    EXPECT_EQ(fill(), 0.75f);
    world_.run_frames(2, kDt);
    EXPECT_EQ(log_, std::vector<std::string>{"b.Act"});
}

TEST_F(ReticleTest, ADoubleJoinRunsTwice) {
    ControlProbe& a = control("a");
    reticle_.callback_delegate = Callback_Delegate(a, &ControlProbe::Act);
    // Same target and same method as the pending one: joining does not drop duplicates.
    gaze::place(Placement::Append, Callback_Delegate(a, &ControlProbe::Act));
    world_.run_frames(5, kDt);
    EXPECT_EQ(log_, (std::vector<std::string>{"a.Act", "a.Act"}));
}

TEST_F(ReticleTest, NeverCompletesWithoutThreeDLobby) {
    reticle_.threeD_lobby = false;
    ControlProbe& a = control("a");
    gaze::place(Placement::SetWhenFree, Callback_Delegate(a, &ControlProbe::Act));
    // 100 frames are 12.5 s, far beyond the fill time. The reticle counts as growing throughout,
    // yet the fill never leaves 0, so the action stays out of reach.
    world_.run_frames(100, kDt);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(fill(), 0.0f);
    EXPECT_TRUE(reticle_.grow);
}

TEST_F(ReticleTest, ADestroyedTargetsActionNeverRunsAndFreesTheSlot) {
    ControlProbe& a = control("a");
    ControlProbe& b = control("b");
    gaze::place(Placement::SetWhenFree, Callback_Delegate(a, &ControlProbe::Act));
    reticle_.callback_delegate += Callback_Delegate(b, &ControlProbe::Act);
    // Destruction is deferred, so a stays in the joined delegate until the frame ends. The fill
    // goes on regardless: it completes in the fourth frame and runs b alone in the fifth, which
    // falls within the six run here.
    a.object().destroy();
    world_.run_frame(kDt);  // a is really gone at the end of this frame
    world_.run_frames(5, kDt);
    EXPECT_EQ(log_, std::vector<std::string>{"b.Act"});

    log_.clear();
    ControlProbe& c = control("c");
    gaze::place(Placement::SetWhenFree, Callback_Delegate(c, &ControlProbe::Act));
    c.object().destroy();
    world_.run_frame(kDt);
    EXPECT_TRUE(reticle_.callback_delegate.empty()) << "a dead action counts as nothing pending";
    ControlProbe& d = control("d");
    // Ends any fill that c's placement left under way, so d's placement starts its own instead of
    // joining one part way through.
    reticle_.Shrink();
    EXPECT_TRUE(gaze::place(Placement::SetWhenFree, Callback_Delegate(d, &ControlProbe::Act)));
    world_.run_frames(5, kDt);
    EXPECT_EQ(log_, std::vector<std::string>{"d.Act"});
}

TEST_F(ReticleTest, AnActionPlacedByTheRunningActionIsDiscarded) {
    ControlProbe& a = control("a");
    ControlProbe& b = control("b");
    // The action overwrites the very slot it is being run from. The slot is emptied once the
    // action has run, so b's action is lost even though it was stored during the call.
    reticle_.callback_delegate = Callback_Delegate::bound_to(a, [&] {
        log_.push_back("a.places-b");
        reticle_.callback_delegate = Callback_Delegate(b, &ControlProbe::Act);
    });
    reticle_.Grow_With_Call_Back();
    world_.run_frames(5, kDt);
    EXPECT_EQ(log_, std::vector<std::string>{"a.places-b"});
    EXPECT_TRUE(reticle_.callback_delegate.empty());
}

TEST_F(ReticleTest, NothingHappensWithoutAReticle) {
    // From the end of the next frame reticle_ refers to a destroyed component, so the rest of the
    // test goes through ins and the gaze functions only.
    reticle_.object().destroy();
    world_.run_frame(kDt);
    ASSERT_EQ(ReticleAndFillbar::ins.get(), nullptr);
    ControlProbe& a = control("a");
    EXPECT_FALSE(gaze::reticle_exists());
    EXPECT_FALSE(gaze::place(Placement::Append, Callback_Delegate(a, &ControlProbe::Act)));
    gaze::leave();
    world_.run_frames(10, kDt);
    EXPECT_TRUE(log_.empty());
}

TEST_F(ReticleTest, TheInteractionDelayChangesNothing) {
    reticle_.Start_Interaction_Delay(4.0f);
    EXPECT_TRUE(reticle_.is_invoking("Delay_Interaction"));
    ControlProbe& a = control("a");
    EXPECT_TRUE(gaze::place(Placement::SetWhenFree, Callback_Delegate(a, &ControlProbe::Act)));
    // 5 s are 40 frames: enough for the action in the fifth and for the 4 s delay to expire, so
    // both outcomes can be checked at once.
    world_.run_for(5.0f, kDt);
    EXPECT_EQ(log_, std::vector<std::string>{"a.Act"});
    EXPECT_FALSE(reticle_.is_invoking("Delay_Interaction"));
    EXPECT_TRUE(reticle_.gaze_interactable);
}

TEST_F(ReticleTest, GazePointerEnterAndExitDriveTheProtocol) {
    // A camera looking down +z at a control with a collider and an event
    // trigger bound to its enter and exit handlers, as scenes bind them.
    engine::Object& camera = world_.create_object("Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>();
    world_.gaze_pointer().enabled = true;
    ControlProbe& a = control("a");
    a.transform().set_local_position({0.0f, 0.0f, 5.0f});
    // The gaze finds its target by the collider; without one neither enter nor exit would reach
    // the trigger.
    a.object().add_component<engine::BoxCollider>();
    engine::EventTrigger& trigger = a.object().add_component<engine::EventTrigger>();
    trigger.add(engine::PointerEvent::Enter, Callback_Delegate::bound_to(a, [&] {
                    gaze::place(Placement::SetWhenFree, Callback_Delegate(a, &ControlProbe::Act));
                }));
    trigger.add(engine::PointerEvent::Exit, Callback_Delegate::bound_to(a, [] { gaze::leave(); }));

    world_.run_frames(2, kDt);
    EXPECT_TRUE(reticle_.grow);
    // A yaw of 90 degrees turns the view from +z to the x axis, off the control, which delivers
    // the exit and so the leave.
    camera.transform().set_local_euler_angles({0.0f, 90.0f, 0.0f});  // look away
    world_.run_frame(kDt);
    EXPECT_FALSE(reticle_.grow);
    EXPECT_TRUE(reticle_.callback_delegate.empty());
    camera.transform().set_local_euler_angles({0.0f, 0.0f, 0.0f});
    // One frame more than a fill and its action need, which leaves room for the new enter to be
    // delivered.
    world_.run_frames(6, kDt);
    EXPECT_EQ(log_, std::vector<std::string>{"a.Act"});
}

// Only a pointer that may dwell arms the reticle, whatever its handlers are
// bound to: a control bound to the plain enter of every pointer (the worst
// binding a scene could have) is left alone by the mouse, a finger and the
// controller ray resting on it, and a control that arms a moment after its
// enter arms only while the gaze pointer may dwell. A refused arm places
// nothing: a pending action stays as it was and no fill starts.
TEST_F(ReticleTest, OnlyAPointerThatMayDwellArmsTheReticle) {
    engine::Object& camera = world_.create_object("Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>();
    ControlProbe& a = control("a");
    a.transform().set_local_position({0.0f, 0.0f, 5.0f});
    a.object().add_component<engine::BoxCollider>();
    engine::EventTrigger& trigger = a.object().add_component<engine::EventTrigger>();
    trigger.add(engine::PointerEvent::Enter, Callback_Delegate::bound_to(a, [&] {
                    // Append is not refused for a taken slot, so a refusal here can only come from
                    // the pointer.
                    gaze::place(Placement::Append, Callback_Delegate(a, &ControlProbe::Act));
                }));

    struct Case {
        const char* name;
        bool gaze;
        int fingers;
        // True in the mouse and finger cases too, so what stops them is the kind of pointer and
        // not this flag.
        bool may_dwell;
        bool acts;
    };
    const Case cases[] = {
        {"the mouse resting on it", false, 0, true, false},
        {"a finger resting on it", false, 1, true, false},
        {"the gaze where the view follows the head", true, 0, true, true},
        {"the gaze on a flat desktop view", true, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        world_.gaze_pointer().enabled = c.gaze;
        world_.gaze_pointer().may_dwell = c.may_dwell;
        world_.mouse_pointer().enabled = !c.gaze;
        world_.input().set_touch_count(c.fingers);
        world_.input().move_mouse_to({640.0f, 360.0f});
        // 3 s are 24 frames. For the dwelling gaze that is far more than one fill, and the single
        // entry expected also shows that resting on the control does not arm it again.
        world_.run_for(3.0f, kDt);
        EXPECT_EQ(log_, c.acts ? std::vector<std::string>{"a.Act"} : std::vector<std::string>{});
        EXPECT_TRUE(reticle_.callback_delegate.empty());
        // Away again, for the next case's enter.
        world_.gaze_pointer().enabled = false;
        world_.input().move_mouse_to({0.0f, 0.0f});
        world_.run_frame(kDt);
        // No exit handler is bound in this test, so the reticle is reset by hand between cases.
        gaze::leave();
    }

    // The controller ray delivers its messages under its own name.
    world_.gaze_pointer().may_dwell = true;
    {
        // The scope names the controller ray as the current pointer until the closing brace.
        // Replace would succeed whatever the slot holds, so the refusal is due to the ray.
        engine::PointerEvents::Scope ray(world_.pointer_events(), engine::PointerKind::ControllerRay);
        EXPECT_FALSE(gaze::place(Placement::Replace, Callback_Delegate(a, &ControlProbe::Act)));
    }
    // A delayed arm: allowed while the gaze may dwell, refused once it may not.
    EXPECT_TRUE(gaze::place(Placement::SetWhenFree, Callback_Delegate(a, &ControlProbe::Other)));
    // Stops the fill but keeps the action, so grow being false at the end shows that none of the
    // refused placements started one.
    reticle_.Shrink();
    world_.gaze_pointer().may_dwell = false;
    for (Placement rule : {Placement::SetWhenFree, Placement::Replace, Placement::Append})
        EXPECT_FALSE(gaze::place(rule, Callback_Delegate(a, &ControlProbe::Act)));
    EXPECT_TRUE(reticle_.callback_delegate.is(a, &ControlProbe::Other)) << "the pending action is untouched";
    EXPECT_FALSE(reticle_.grow);
}

TEST(OculusCheck, GazeModeIsOnWithoutADeviceCheck) {
    engine::World world;
    // With no instance alive the static queries fall back to fixed answers: gaze on, no standalone
    // headset.
    EXPECT_TRUE(Oculus_Check::gaze_mode_on());
    EXPECT_FALSE(Oculus_Check::standalone_headset());
    Oculus_Check& check = world.create_object("Check").add_component<Oculus_Check>();
    EXPECT_EQ(Oculus_Check::ins.get(), &check);
    EXPECT_TRUE(Oculus_Check::gaze_mode_on());  // a desktop's defaults
    EXPECT_FALSE(check.is_oculus_go);
    EXPECT_FALSE(check.is_gearVR);
    check.use_gaze = false;
    EXPECT_FALSE(Oculus_Check::gaze_mode_on());
    // The newest check takes over ins, unlike the reticle, where the first one stays. Gaze mode is
    // on again because the newer instance's own default is read, not the value switched off on the
    // older one.
    Oculus_Check& newer = world.create_object("Check 2").add_component<Oculus_Check>();
    EXPECT_EQ(Oculus_Check::ins.get(), &newer);
    EXPECT_TRUE(Oculus_Check::gaze_mode_on());
}

}  // namespace
