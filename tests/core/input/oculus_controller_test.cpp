// The controller ray's dispatch over scripted ray hits: colliders placed in
// front of the controller, the ray turned from one to the next, clicks as
// mouse buttons going down. Player dispatch (in a story) and lobby dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/input/OculusController.h"
#include "core/story/ScenesManager.h"
#include "device_probes.h"
#include "engine/canvas.h"
#include "engine/collider.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace {

using input_test::Log;
using input_test::MessageProbe;

// The tests step OculusController one frame at a time and compare the exact messages it sends.
// Targets stand in a circle around the controller, and turning it to a target's yaw makes the ray
// hit that target. Probes, fakes and the click sound write to one shared log, so the order between
// a click, its sound and the hover messages is part of what is checked. The ScenesManager's
// in_story flag selects the dispatch: the base fixture sets it, and the lobby fixture clears it.
constexpr float kDt = 1.0f / 60.0f;

class ControllerRayTest : public ::testing::Test {
protected:
    // gtest creates fixtures without arguments, so the default gives the story set-up, and the
    // lobby fixture passes false from its own constructor.
    explicit ControllerRayTest(bool in_story = true) {
        session_ = &world_.create_object("ScenesManager").add_component<ScenesManager>();
        session_->in_story = in_story;
        engine::Object& pointer = world_.create_object("LaserPointer");
        ray_ = &pointer.add_component<OculusController>();
        // The sound goes into the same log as the messages, which makes its place after the action
        // visible.
        ray_->play_click_sound = [this] { log_.push_back("click sound"); };
        world_.mouse_pointer().enabled = false;  // only the controller ray acts here
    }

    // A 1 m box 5 m away in direction `yaw` degrees (0: straight ahead).
    engine::Object& target(const char* name, const char* tag, float yaw, engine::Object* parent = nullptr,
                           bool probe = true) {
        engine::Object& o = world_.create_object(name, parent);
        o.set_tag(tag);
        // Targets are set 30 degrees or more apart. At 5 m a 1 m box reaches only about 8 degrees
        // to either side of its centre even across its corners, so the ray never meets two
        // neighbours at once.
        o.transform().set_position(engine::Quat::euler(0.0f, yaw, 0.0f) * engine::Vec3{0.0f, 0.0f, 5.0f});
        o.add_component<engine::BoxCollider>();
        // The label is the object's name, which gives entries such as "A.Oculus_Go_Hover".
        // Timeline targets go without a probe, because their receiver is an ancestor.
        if (probe) o.add_component<MessageProbe>(&log_, name);
        return o;
    }

    void aim(float yaw) { ray_->transform().set_rotation(engine::Quat::euler(0.0f, yaw, 0.0f)); }
    void frame() { world_.run_frame(kDt); }
    // The frame runs while the button is down, so it also does the hover work, and the log may
    // hold hover messages beside the click's. The button is released afterwards so that a later
    // click counts as a new press.
    void click(engine::MouseButton button = engine::MouseButton::Left) {
        world_.input().press_mouse(button);
        frame();
        world_.input().release_mouse(button);
    }
    // Empties the log as it returns it, so each expectation covers only what happened since the
    // previous take(). The probes keep the address of log_, which does not change.
    Log take() { return std::exchange(log_, {}); }

    engine::World world_;
    Log log_;
    ScenesManager* session_ = nullptr;
    OculusController* ray_ = nullptr;
};

// Hovering is repeated, one message per frame, but leaving is reported once: the first empty frame
// clears previous_object, and the second has nothing left to leave.
TEST_F(ControllerRayTest, HoverEveryFrameThenOneHoverOutOnEmptySpace) {
    target("A", "Hotspot", 0.0f);
    aim(0.0f);
    frame();
    frame();
    frame();
    EXPECT_EQ(take(), (Log{"A.Oculus_Go_Hover", "A.Oculus_Go_Hover", "A.Oculus_Go_Hover"}));
    aim(90.0f);  // nothing there
    frame();
    frame();
    EXPECT_EQ(take(), Log{"A.Oculus_Go_Hover_Out"});
    EXPECT_EQ(ray_->previous_object.get(), nullptr);
}

// The control being left gets its message before the new one gets its first. The arrow tags
// replace the hover message with Up or Down, sent on each frame, yet an arrow is left with the
// same Oculus_Go_Hover_Out as a hotspot.
TEST_F(ControllerRayTest, MovingStraightToAnotherControlLeavesTheFirst) {
    target("A", "Hotspot", 0.0f);
    target("B", "Hotspot", 30.0f);
    target("Up", "Up_Navlist_arrow", 60.0f);
    target("Down", "Down_Navlist_arrow", 90.0f);
    aim(0.0f);
    frame();
    aim(30.0f);
    frame();
    aim(60.0f);
    frame();
    frame();
    aim(90.0f);
    frame();
    EXPECT_EQ(take(), (Log{"A.Oculus_Go_Hover", "A.Oculus_Go_Hover_Out", "B.Oculus_Go_Hover",
                           "B.Oculus_Go_Hover_Out", "Up.Up", "Up.Up", "Up.Oculus_Go_Hover_Out", "Down.Down"}));
}

// The ray does hit the sphere, but without a known tag it gets no message. For the control hovered
// before, that counts as leaving, once over the two frames.
TEST_F(ControllerRayTest, AnUntaggedHitLeavesTheHoveredControl) {
    target("A", "Hotspot", 0.0f);
    target("Sphere", "Untagged", 30.0f);
    aim(0.0f);
    frame();
    aim(30.0f);
    frame();
    frame();
    EXPECT_EQ(take(), (Log{"A.Oculus_Go_Hover", "A.Oculus_Go_Hover_Out"}));
}

TEST_F(ControllerRayTest, ClicksByTagOrName) {
    target("Hotspot", "Hotspot", 0.0f);
    // This tag accepts clicks but gets no hover message, so the second expectation holds only the
    // click and the hotspot's leaving.
    target("Button", "Oculus_Controller", 30.0f);
    target("Plain", "Untagged", 60.0f);
    aim(0.0f);
    click();
    EXPECT_EQ(take(), (Log{"Hotspot.OculusAction", "click sound", "Hotspot.Oculus_Go_Hover"}));
    aim(30.0f);
    click(engine::MouseButton::Right);  // either trigger clicks in the player
    // The click comes first, then the hover bookkeeping.
    EXPECT_EQ(take(), (Log{"Button.OculusAction", "click sound", "Hotspot.Oculus_Go_Hover_Out"}));
    aim(60.0f);
    click();
    EXPECT_EQ(take(), Log{});
}

TEST_F(ControllerRayTest, TheWebViewIsClickedDirectlyOnlyWithItsGazer) {
    target("Web", "WebView", 0.0f);
    aim(0.0f);
    click();
    EXPECT_EQ(take(), Log{});  // no gazer: no click, no sound
    auto& gazer = world_.create_object("Gazer").add_component<input_test::FakeWebViewGazer>(&log_);
    // The handle is typed as a plain Component, so the controller has to find the click interface
    // on it by itself. The web object's own probe stays silent, since the click goes straight to
    // the gazer.
    ray_->vvg = engine::Weak<engine::Component>(&gazer);
    frame();
    click();
    EXPECT_EQ(take(), (Log{"web.Click", "click sound"}));
}

TEST_F(ControllerRayTest, TheTimelineSeeksTheVideoControlsFourLevelsUp) {
    // Controls -> panel -> bar -> track -> "TimelineSlider": four levels.
    engine::Object& controls = world_.create_object("VideoControls");
    auto& video = controls.add_component<input_test::FakeVideoControls>(&log_);
    engine::Object& panel = world_.create_object("Panel", &controls);
    engine::Object& bar = world_.create_object("Bar", &panel);
    engine::Object& track = world_.create_object("Track", &bar);
    // From the slider, Track is one level up, Bar two, Panel three and VideoControls four. The tag
    // is "Untagged", so it is the name that selects the seek.
    target("TimelineSlider", "Untagged", 0.0f, &track, false);
    aim(0.0f);
    click();
    ASSERT_EQ(take(), (Log{"video.Seek", "click sound"}));
    ASSERT_EQ(video.seeks.size(), 1u);
    EXPECT_TRUE(engine::approx_equal(video.seeks[0], {0.0f, 0.0f, 4.5f}, 1e-3f));  // the box's near face
}

// The video controls are among the first slider's ancestors, but three levels up and not four. The
// level is fixed and not searched for, so nothing is sought, and the click sound stays away too.
TEST_F(ControllerRayTest, ATimelineWithAShorterChainSeeksNothing) {
    engine::Object& controls = world_.create_object("VideoControls");
    controls.add_component<input_test::FakeVideoControls>(&log_);
    engine::Object& panel = world_.create_object("Panel", &controls);
    engine::Object& bar = world_.create_object("Bar", &panel);
    target("TimelineSlider", "Untagged", 0.0f, &bar, false);  // three levels
    target("TimelineSlider", "Untagged", 30.0f, nullptr, false);  // a root: no ancestors at all
    aim(0.0f);
    click();
    aim(30.0f);
    click();
    EXPECT_EQ(take(), Log{});
}

// The test destroys the control itself, between two frames. previous_object must then resolve to
// null, and no Oculus_Go_Hover_Out may be sent to the lost object when the ray moves on.
TEST_F(ControllerRayTest, AControlDestroyedByItsClickIsForgotten) {
    engine::Object& a = target("A", "Hotspot", 0.0f);
    aim(0.0f);
    frame();
    a.destroy();
    frame();
    aim(90.0f);
    frame();
    EXPECT_EQ(take(), Log{"A.Oculus_Go_Hover"});
    EXPECT_EQ(ray_->previous_object.get(), nullptr);
}

class LobbyRayTest : public ControllerRayTest {
protected:
    LobbyRayTest() : ControllerRayTest(false) {
        // The two colours differ so that a test can tell an image highlight from a letter
        // highlight.
        ray_->highlit_color = engine::Color{1.0f, 0.0f, 0.0f, 1.0f};
        ray_->letter_highlit_color = engine::Color{0.0f, 0.0f, 1.0f, 1.0f};
    }
};

TEST_F(LobbyRayTest, AnImageIsHighlightedAndRestoredAndTheLastStaysWhenTheRayLeavesAll) {
    // Grey is neither white nor the highlight colour, so getting it back proves that the image's
    // own colour was remembered.
    const engine::Color grey{0.5f, 0.5f, 0.5f, 1.0f};
    engine::Image& a = target("A", "Untagged", 0.0f).add_component<engine::Image>();
    engine::Image& b = target("B", "Untagged", 30.0f).add_component<engine::Image>();
    a.color = grey;
    b.color = grey;
    aim(0.0f);
    frame();
    EXPECT_EQ(a.color, ray_->highlit_color);
    aim(30.0f);
    frame();
    EXPECT_EQ(a.color, grey);
    EXPECT_EQ(b.color, ray_->highlit_color);
    aim(90.0f);  // nothing: the lobby leaves the highlight in place
    frame();
    frame();
    EXPECT_EQ(b.color, ray_->highlit_color);
    EXPECT_EQ(take(), Log{});
}

// Arrows act just by being pointed at, without a click. Two frames on Arrow give two actions, then
// come its leaving, one action and one leaving for Bare Arrow, and a last action on Arrow: six
// entries.
TEST_F(LobbyRayTest, NavArrowsActEveryFrameAndAreLeftWhenTheRayMoves) {
    target("Arrow", "NavArrows", 0.0f).add_component<engine::Image>();
    target("Other", "Untagged", 30.0f);
    target("Bare Arrow", "NavArrows", 60.0f);  // without an image it is left all the same
    aim(0.0f);
    frame();
    frame();
    aim(30.0f);
    frame();
    aim(60.0f);
    frame();
    aim(0.0f);
    frame();
    EXPECT_EQ(take(), (Log{"Arrow.OculusAction", "Arrow.OculusAction", "Arrow.Oculus_Go_Hover_Out",
                           "Bare Arrow.OculusAction", "Bare Arrow.Oculus_Go_Hover_Out", "Arrow.OculusAction"}));
}

TEST_F(LobbyRayTest, ALetterHighlightsItsKeyTextAndImage) {
    engine::Object& key = target("Key", "Letter", 0.0f);
    // The text and image sit on the key's child, while the collider and tag are on the key itself,
    // so the highlight has to reach down one level.
    engine::Object& face = world_.create_object("Face", &key);
    engine::Text& text = face.add_component<engine::Text>();
    engine::Image& image = face.add_component<engine::Image>();
    engine::Object& other = target("Other Key", "Letter", 30.0f);
    engine::Text& other_text = world_.create_object("Face", &other).add_component<engine::Text>();
    target("Bare Key", "Letter", 60.0f);  // no child: nothing to highlight, no crash
    aim(0.0f);
    frame();
    EXPECT_EQ(text.color, ray_->letter_highlit_color);
    EXPECT_EQ(image.color, ray_->letter_highlit_color);
    aim(30.0f);
    frame();
    // Unlike lobby images, which get their former colour back, a letter that is left is set to
    // white.
    EXPECT_EQ(text.color, engine::Color::white());
    EXPECT_EQ(other_text.color, ray_->letter_highlit_color);
    aim(60.0f);
    frame();
    EXPECT_EQ(other_text.color, engine::Color::white());
}

// A panel drawn in front of a hotspot (a world canvas 2 m ahead, the hotspot
// 5 m): the ray rests on the panel and acts on nothing behind it; on the
// panel's own button, drawn where the ray passes, it acts on that button.
TEST_F(ControllerRayTest, APanelInFrontTakesTheRayAndItsButtonTheAction) {
    target("Behind", "Hotspot", 0.0f);
    engine::Object& panel = world_.create_object("Panel");
    panel.transform().set_position({0.0f, 0.0f, 2.0f});
    panel.transform().set_local_scale({0.01f, 0.01f, 0.01f});
    // 200 units at a scale of 0.01 make a panel 2 m wide, centred on the ray. It has no collider,
    // so only its drawn image can stop the ray.
    panel.add_component<engine::RectTransform>().set_size({200.0f, 200.0f});
    panel.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
    panel.add_component<engine::Image>();
    aim(0.0f);
    frame();
    click();
    frame();
    EXPECT_EQ(take(), Log{}) << "the panel's picture is in front of the hotspot";

    engine::Object& button = world_.create_object("Button", &panel);
    // 60 units become 0.6 m, still centred on the ray. The button also has a collider, a probe and
    // the hotspot tag, so it can receive the action.
    button.add_component<engine::RectTransform>().set_size({60.0f, 60.0f});
    button.add_component<engine::Image>();
    button.add_component<engine::BoxCollider>();
    button.add_component<MessageProbe>(&log_, "Button");
    button.set_tag("Hotspot");
    frame();
    click();
    frame();
    const Log got = take();
    EXPECT_NE(std::find(got.begin(), got.end(), "Button.OculusAction"), got.end());
    // rfind with position 0 looks only at the start of the entry, so this fails for any message
    // sent to the hotspot behind the panel.
    for (const std::string& entry : got) EXPECT_EQ(entry.rfind("Behind", 0), std::string::npos) << entry;
}

// The left button acts on whatever the ray hits, even an untagged thumbnail. The right one does
// nothing there and acts on the letter key.
TEST_F(LobbyRayTest, ClicksActOnAnyHitWithTheFirstTriggerAndOnKeysWithTheSecond) {
    target("Thumbnail", "Untagged", 0.0f);
    target("Key", "Letter", 30.0f);
    aim(0.0f);
    click();
    EXPECT_EQ(take(), (Log{"Thumbnail.OculusAction", "click sound"}));
    click(engine::MouseButton::Right);
    EXPECT_EQ(take(), Log{});
    aim(30.0f);
    click(engine::MouseButton::Right);
    EXPECT_EQ(take(), (Log{"Key.OculusAction", "click sound"}));
}

TEST_F(LobbyRayTest, WithoutASoundTheClickStillActs) {
    // With the callback cleared, the controller has to test it before calling, and the action must
    // not depend on it.
    ray_->play_click_sound = nullptr;
    target("Thumbnail", "Untagged", 0.0f);
    aim(0.0f);
    click();
    EXPECT_EQ(take(), Log{"Thumbnail.OculusAction"});
}

}  // namespace
