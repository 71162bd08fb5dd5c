// The click relay: controller messages and mouse releases reach the target by name.
#include <gtest/gtest.h>

#include "control_probe.h"
#include "core/input/ZarnActionEvent.h"
#include "engine/world.h"

namespace {

using input_test::ControlProbe;

// The relay sits on the mesh and points at a separate hotspot, so whatever appears in the log has
// crossed from one object to the other.
class RelayTest : public ::testing::Test {
protected:
    RelayTest()
        : hotspot_(world_.create_object("Hotspot").add_component<ControlProbe>()),
          mesh_(world_.create_object("Polygon")),
          relay_(mesh_.add_component<ZarnActionEvent>()) {
        hotspot_.log = &log_;
        hotspot_.label = "hotspot";
        relay_.targeted_object = hotspot_.object().weak();
        relay_.function_name = "Open_Popup";
    }

    // First on purpose: hotspot_, mesh_ and relay_ are created from it in this declaration order,
    // and relay_ needs mesh_.
    engine::World world_;
    std::vector<std::string> log_;
    ControlProbe& hotspot_;
    engine::Object& mesh_;
    ZarnActionEvent& relay_;
};

TEST_F(RelayTest, ControllerMessagesReachTheNamedHandler) {
    EXPECT_EQ(mesh_.send_message("OculusAction"), 1);
    // The hover-out goes to the fixed name On_Pointer_Exit; only the click uses function_name.
    EXPECT_EQ(mesh_.send_message("Oculus_Go_Hover_Out"), 1);
    EXPECT_EQ(log_, (std::vector<std::string>{"hotspot.Open_Popup", "hotspot.On_Pointer_Exit"}));
}

TEST_F(RelayTest, AMouseReleaseOverTheColliderIsAClick) {
    engine::Object& camera = world_.create_object("Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>();
    mesh_.transform().set_local_position({0.0f, 0.0f, 5.0f});
    mesh_.add_component<engine::BoxCollider>();
    // The camera looks down +z, so the middle of the screen lies over the box at z 5.
    const engine::Vec2 centre = world_.screen_size() * 0.5f;
    world_.input().move_mouse_to(centre);
    world_.run_frame(0.02f);
    world_.input().click_mouse(centre);
    world_.run_frame(0.02f);
    EXPECT_EQ(log_, std::vector<std::string>{"hotspot.Open_Popup"});
    // Pressed over it and released elsewhere: no click.
    log_.clear();
    // The pointer is still at the centre from the click above, so this press lands on the
    // collider. The release comes a frame later, near a screen corner.
    world_.input().press_mouse(engine::MouseButton::Left);
    world_.run_frame(0.02f);
    world_.input().move_mouse_to({1.0f, 1.0f});
    world_.input().release_mouse(engine::MouseButton::Left);
    world_.run_frame(0.02f);
    EXPECT_TRUE(log_.empty());
}

TEST_F(RelayTest, WithoutATargetNothingIsRelayed) {
    // The hotspot is still alive here and could log a call, so silence means that the relay itself
    // sent nothing.
    relay_.targeted_object.reset();
    relay_.OculusAction();
    relay_.Oculus_Go_Hover_Out();
    hotspot_.object().destroy();
    world_.run_frame(0.02f);
    relay_.targeted_object = engine::Weak<engine::Object>();
    relay_.OculusAction();
    EXPECT_TRUE(log_.empty());
}

TEST_F(RelayTest, AMessageWithoutAReceiverIsLost) {
    relay_.function_name = "Load_Next_Media";  // the probe has no such method
    // The name is only looked up when the message is sent: setting an unknown one is accepted, and
    // the click passes without effect.
    relay_.OculusAction();
    EXPECT_TRUE(log_.empty());
}

}  // namespace
