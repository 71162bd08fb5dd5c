// The view switcher on a stepped clock with the fake device layer: the
// view-mode table, the device load and its one-frame enable step, the delayed
// calls that straddle scene loads, the camera set-up 3 s after the player
// loads, and who owns Escape (the web panel closing first).
#include <gtest/gtest.h>

#include <memory>

#include "base/log.h"
#include "core/input/CameraManager.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/GearVRControls.h"
#include "core/input/Oculus_Check.h"
#include "device_probes.h"
#include "engine/world.h"
#include "platform/device/fake_device_layer.h"

namespace {

using platform::Orientation;

// Steps a world of two scenes, 0 for the lobby and 1 for the player, in frames of 0.02 s and
// compares what the switcher did with an expected order and time. The scene callbacks rebuild
// their objects at every load, while the fake device, the fake orientation and the event list live
// in the fixture, so their logs run on across loads until a test clears them. A test normally
// starts in the lobby, calls one switcher method, then checks just before and just after a delay
// is due.
constexpr float kDt = 0.02f;

class SwitcherTest : public ::testing::Test {
protected:
    // Both callbacks capture the fixture and run when a scene loads, not here. A member such as
    // panorama_at_start_ therefore has to be set before the load that should see it.
    SwitcherTest()
        : device_(std::make_shared<platform::FakeDeviceLayer>()),
          orientation_(std::make_shared<platform::FakeScreenOrientation>()) {
        world_.register_scene(0, [this](engine::World& w) {
            ++lobby_builds_;
            ViewModeServices services;
            services.device = device_;
            services.orientation = orientation_;
            services.add_action = [this](const std::string& action, const std::string& identifier,
                                         const std::string& id, const std::string& a, const std::string& b) {
                // Joins the five fields with bars, so empty trailing arguments still show: playing
                // story-7 gives "PLAY_STORY|ID|story-7||".
                events_.push_back(action + "|" + identifier + "|" + id + "|" + a + "|" + b);
            };
            services.currently_opened_story_guid = [] { return std::string("story-7"); };
            CardboardSwitcher& s = w.create_object("CardboardSwitcher").add_component<CardboardSwitcher>(services);
            // Set after the component has been added, so the start-up test also relies on the
            // switcher reading the flag later than its construction.
            s.panorama_at_start = panorama_at_start_;
            w.create_object("Oculus_Check").add_component<Oculus_Check>(device_);
            w.create_object("GearVRControls").add_component<GearVRControls>(device_);
        });
        world_.register_scene(1, [this](engine::World& w) {
            ++player_builds_;
            engine::Object& vr_rig = w.create_object("GEAR VR CAM");
            vr_camera_ = &w.create_object("VR Camera", &vr_rig);
            engine::Camera& vr_cam = vr_camera_->add_component<engine::Camera>();
            // Both cameras begin inactive, so finding one active later proves that something
            // switched it on.
            vr_camera_->set_active(false);
            // The panorama camera sits under a parent of its own because the delayed set-up is
            // observed on the parent, while the camera manager's choice is observed on the camera.
            pano_parent_ = &w.create_object("PanoramaRig");
            pano_camera_ = &w.create_object("PanoramaCamera", pano_parent_);
            engine::Camera& pano_cam = pano_camera_->add_component<engine::Camera>();
            pano_camera_->set_active(false);
            CameraManager& cameras = w.create_object("CameraManager").add_component<CameraManager>();
            cameras.vr_camera = vr_camera_->weak();
            cameras.vr_cam = engine::Weak<engine::Camera>(vr_cam);
            cameras.panorama_camera = pano_camera_->weak();
            cameras.pano_cam = engine::Weak<engine::Camera>(pano_cam);
            // The panel is handed to no other component here; the Escape and back-button code has
            // to find it in the scene by itself.
            panel_ = &w.create_object("PANOMobileWebView").add_component<input_test::FakeWebPanel>();
            w.create_object("Oculus_Check").add_component<Oculus_Check>(device_);
            if (player_back_buttons_) w.create_object("GearVRControls").add_component<GearVRControls>(device_);
        });
    }

    // Loads the lobby, keeps the switcher's static instance and runs one frame, so that the
    // one-frame device step of the start-up is over before a test begins its own calls.
    void start_in_lobby() {
        ASSERT_TRUE(world_.load_scene_now(0).ok());
        switcher_ = CardboardSwitcher::ins.get();
        ASSERT_NE(switcher_, nullptr);
        world_.run_frame(kDt);
    }
    // Runs until the clock has advanced by `seconds` more.
    void run(float seconds) { world_.run_for(seconds, kDt); }
    // Runs exactly one frame after the tap, so whatever a test sees next is the answer to that
    // frame alone.
    void tap_escape() {
        world_.input().tap_key(engine::Key::Escape);
        world_.run_frame(kDt);
    }

    std::shared_ptr<platform::FakeDeviceLayer> device_;
    std::shared_ptr<platform::FakeScreenOrientation> orientation_;
    engine::World world_;
    // Stays usable after a scene change because the first switcher outlives loads, which the
    // second-lobby test checks by comparing this pointer.
    CardboardSwitcher* switcher_ = nullptr;
    std::vector<std::string> events_;
    int lobby_builds_ = 0;
    int player_builds_ = 0;
    bool panorama_at_start_ = false;
    bool player_back_buttons_ = true;
    // These pointers lead into the most recently built player scene. They are null until scene 1
    // is first built and are rewritten by each build, so don't use them after the player has been
    // left.
    engine::Object* vr_camera_ = nullptr;
    engine::Object* pano_camera_ = nullptr;
    engine::Object* pano_parent_ = nullptr;
    input_test::FakeWebPanel* panel_ = nullptr;
};

TEST_F(SwitcherTest, StartUpIsPanoramaInPortraitAndOptionallySwitchesTheDeviceOff) {
    // Has to come before start_in_lobby, since the lobby callback copies the flag into the
    // switcher.
    panorama_at_start_ = true;
    start_in_lobby();
    EXPECT_EQ(switcher_->view_mode, View_Mode::PANORAMA);
    EXPECT_EQ(orientation_->requests.front(), Orientation::Portrait);
    // "None" is asked for at once; the layer goes off one frame later.
    EXPECT_EQ(device_->calls, (std::vector<std::string>{"load None", "vr off"}));
}

TEST_F(SwitcherTest, ChoosingVrEntersThePlayerAfterOneSecondAndTheVrCameraThreeSecondsAfterItLoads) {
    start_in_lobby();
    // Drops the portrait request made at start-up, so that the list below holds just what GO_TO_VR
    // asked for.
    orientation_->requests.clear();
    switcher_->GO_TO_VR();
    EXPECT_EQ(switcher_->view_mode, View_Mode::VIRTUAL_REALITY);
    EXPECT_EQ(orientation_->requests, std::vector<Orientation>{Orientation::AutoRotation});
    EXPECT_EQ(device_->calls, (std::vector<std::string>{"vr on", "load cardboard"}));
    // The device is switched on at once, and again one frame after the load was asked for; the
    // second "vr on" is that delayed enable step.
    world_.run_frame(kDt);
    EXPECT_EQ(device_->calls, (std::vector<std::string>{"vr on", "load cardboard", "vr on"}));

    // With the frame above this makes 0.92 s, short of the one-second delay. The next 0.15 s
    // brings it to about 1.07 s, past the delay.
    run(0.9f);
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(player_builds_, 0);
    run(0.15f);
    EXPECT_EQ(events_, std::vector<std::string>{"PLAY_STORY|ID|story-7||"});
    ASSERT_EQ(world_.active_scene(), 1);
    EXPECT_EQ(player_builds_, 1);
    // The camera manager chose the VR rig at once; take it down to see Init_VR.
    ASSERT_TRUE(vr_camera_->active_self());
    vr_camera_->set_active(false);
    // The player loaded at about 1 s and the clock stands near 1.07 s, so 2.9 s more ends near
    // 3.97 s, just before the set-up due at about 4 s. The last 0.15 s crosses it.
    run(2.9f);
    EXPECT_FALSE(vr_camera_->active_self());
    run(0.15f);
    EXPECT_TRUE(vr_camera_->active_self());
    EXPECT_EQ(switcher_->view_mode, View_Mode::VIRTUAL_REALITY);
}

TEST_F(SwitcherTest, ChoosingPanoramaTurnsLandscapeSwitchesTheDeviceOffAndKeepsPanorama) {
    start_in_lobby();
    orientation_->requests.clear();
    switcher_->GO_TO_LANDSCAPE();
    EXPECT_EQ(switcher_->view_mode, View_Mode::PANORAMA);
    // The order matters here: rotation is freed first and the landscape side is asked for second,
    // so landscape is the request that stands.
    EXPECT_EQ(orientation_->requests, (std::vector<Orientation>{Orientation::AutoRotation, Orientation::LandscapeLeft}));
    EXPECT_EQ(device_->calls, std::vector<std::string>{"load None"});
    world_.run_frame(kDt);
    EXPECT_EQ(device_->calls, (std::vector<std::string>{"load None", "vr off"}));
    run(1.05f);
    ASSERT_EQ(world_.active_scene(), 1);
    EXPECT_TRUE(pano_camera_->active_self());  // the camera manager's choice
    // Switches off the parent and not the camera, which is already active; the parent coming back
    // on can then only be the delayed set-up's work.
    pano_parent_->set_active(false);

    // Captures from here on, after the player has loaded, so the message looked for belongs to the
    // delayed set-up.
    base::LogCapture log;
    run(3.05f);
    EXPECT_TRUE(pano_parent_->active_self());
    EXPECT_TRUE(log.contains("PANO ON"));
    // Panorama viewing stays panorama, so the next player scene sets it up again.
    EXPECT_EQ(switcher_->view_mode, View_Mode::PANORAMA);
    // This load is carried out during the next frame, unlike load_scene_now. The pending call is
    // checked by name instead of waiting another 3 s for its effect.
    ASSERT_TRUE(world_.load_scene(1).ok());
    world_.run_frame(kDt);
    EXPECT_TRUE(switcher_->is_invoking("Init_Panorama"));
}

// Cardboard and Panorama change the mode and nothing else. Two seconds is twice the delay the
// GO_TO calls use, so a load scheduled by mistake would have happened by then.
TEST_F(SwitcherTest, ChoosingAModeInThePanelDoesNotLoad) {
    start_in_lobby();
    switcher_->Cardboard();
    EXPECT_EQ(switcher_->view_mode, View_Mode::VIRTUAL_REALITY);
    switcher_->Panorama();
    EXPECT_EQ(switcher_->view_mode, View_Mode::PANORAMA);
    run(2.0f);
    EXPECT_EQ(world_.active_scene(), 0);
    EXPECT_TRUE(device_->calls.empty());
}

TEST_F(SwitcherTest, TheDesktopEntryLoadsThePlayerAfterTwoSecondsWithoutAnEvent) {
    start_in_lobby();
    switcher_->Enter_Player_Windows();
    // The delay is 2 s: at 1.9 s the lobby is still active, at about 2.05 s the player is. The
    // empty event list shows that this path reports no story being played.
    run(1.9f);
    EXPECT_EQ(world_.active_scene(), 0);
    run(0.15f);
    EXPECT_EQ(world_.active_scene(), 1);
    EXPECT_TRUE(events_.empty());
}

TEST_F(SwitcherTest, VrOffDuringAPendingLoadCancelsItsEnableStep) {
    start_in_lobby();
    switcher_->VR_On();
    switcher_->VR_Off();
    // VR_Off comes before the frame in which VR_On's enable step is due. Without the cancel a
    // third "vr on" would appear in the list; three frames leave room for a late one.
    world_.run_frames(3, kDt);
    EXPECT_EQ(device_->calls, (std::vector<std::string>{"vr on", "load cardboard", "load None", "vr off"}));
    EXPECT_FALSE(device_->vr);
}

TEST_F(SwitcherTest, ASecondLobbyKeepsTheFirstSwitcherAndItsPendingCalls) {
    start_in_lobby();
    switcher_->GO_TO_VR();
    ASSERT_TRUE(world_.load_scene(0).ok());  // a lobby reload while the player is pending
    world_.run_frame(kDt);
    EXPECT_EQ(CardboardSwitcher::ins.get(), switcher_);
    // The reloaded lobby's callback adds a second switcher, which has to be gone after this one
    // frame.
    EXPECT_EQ(world_.find_components<CardboardSwitcher>().size(), 1u);
    // About 1.02 s have now passed since GO_TO_VR, so the call scheduled before the reload still
    // fires after it.
    run(1.0f);
    EXPECT_EQ(world_.active_scene(), 1);
}

TEST_F(SwitcherTest, LeavingThePlayerTurnsTheDeviceOffAndGoesToTheLobbyInPortrait) {
    start_in_lobby();
    switcher_->GO_TO_VR();
    run(1.1f);
    ASSERT_EQ(world_.active_scene(), 1);
    device_->calls.clear();
    orientation_->requests.clear();
    // Leaving has no delay: the mode changes inside the call, and the next frame completes both
    // the scene load and the device's "vr off" step.
    switcher_->Load_Main_Menu();
    EXPECT_EQ(switcher_->view_mode, View_Mode::NONE);
    world_.run_frame(kDt);
    EXPECT_EQ(world_.active_scene(), 0);
    EXPECT_EQ(device_->calls, (std::vector<std::string>{"load None", "vr off"}));
    // Portrait on leaving, and again when the lobby has loaded.
    EXPECT_EQ(orientation_->requests, (std::vector<Orientation>{Orientation::Portrait, Orientation::Portrait}));
    // Nothing was scheduled for the lobby.
    run(3.5f);
    EXPECT_FALSE(switcher_->is_invoking_any());
}

// ---- Escape: one owner in each scene ----

TEST_F(SwitcherTest, EscapeInTheLobbyQuitsThroughTheBackButtonsAndTheSwitcherLeavesIt) {
    start_in_lobby();
    tap_escape();
    EXPECT_TRUE(world_.quit_requested());
    EXPECT_EQ(world_.active_scene(), 0);
    // Still one build, so the switcher did not answer the same key by loading the lobby again.
    EXPECT_EQ(lobby_builds_, 1);
}

TEST_F(SwitcherTest, EscapeInThePlayerClosesTheWebPanelFirstAndThenLeavesOnce) {
    start_in_lobby();
    switcher_->GO_TO_LANDSCAPE();
    run(1.1f);
    ASSERT_EQ(world_.active_scene(), 1);
    panel_->open = true;
    tap_escape();
    EXPECT_EQ(panel_->closes, 1);
    // One second is twice the half-second delay of the back buttons, so a leave started by the
    // first tap would show here.
    run(1.0f);  // neither the switcher nor the back buttons left meanwhile
    EXPECT_EQ(world_.active_scene(), 1);
    EXPECT_EQ(lobby_builds_, 1);

    // With the panel closed the switcher leaves within the frame of the tap. A back-button leave
    // running alongside it would land half a second later and raise the build count to 3.
    tap_escape();
    EXPECT_EQ(world_.active_scene(), 0);
    EXPECT_EQ(lobby_builds_, 2);
    run(1.0f);  // and no second lobby load from another back path
    EXPECT_EQ(lobby_builds_, 2);
    // The same tap must not carry over into the new lobby, where Escape means quit.
    EXPECT_FALSE(world_.quit_requested());
}

TEST_F(SwitcherTest, WithoutASwitcherTheBackButtonsOwnEscapeInThePlayer) {
    player_back_buttons_ = true;
    // Loads the player directly. The lobby is what creates the switcher, so none exists and the
    // back buttons have to handle both taps.
    ASSERT_TRUE(world_.load_scene_now(1).ok());
    world_.run_frame(kDt);
    ASSERT_EQ(CardboardSwitcher::ins.get(), nullptr);
    panel_->open = true;
    tap_escape();
    EXPECT_EQ(panel_->closes, 1);
    run(1.0f);
    EXPECT_EQ(world_.active_scene(), 1);
    tap_escape();
    // The back buttons leave after half a second: not yet at 0.45 s, done by 0.55 s.
    run(0.45f);
    EXPECT_EQ(world_.active_scene(), 1);
    run(0.1f);
    EXPECT_EQ(world_.active_scene(), 0);
}

TEST_F(SwitcherTest, HoldingAControllerBackButtonLeavesHalfASecondAfterItIsLetGo) {
    start_in_lobby();
    switcher_->GO_TO_LANDSCAPE();
    run(1.1f);
    ASSERT_EQ(world_.active_scene(), 1);
    device_->active = platform::Controller::RightTrackedRemote;
    device_->set_held(platform::Controller::RightTrackedRemote, platform::ControllerButton::Back, true);
    // Three times the leave delay, so a countdown started at the first press would have left long
    // before the release.
    run(1.5f);  // re-armed every frame while held
    EXPECT_EQ(world_.active_scene(), 1);
    device_->set_held(platform::Controller::RightTrackedRemote, platform::ControllerButton::Back, false);
    run(0.45f);
    EXPECT_EQ(world_.active_scene(), 1);
    run(0.1f);
    EXPECT_EQ(world_.active_scene(), 0);
}

TEST_F(SwitcherTest, AControllerBackPressWithTheWebPanelOpenOnlyClosesIt) {
    start_in_lobby();
    switcher_->GO_TO_LANDSCAPE();
    run(1.1f);
    ASSERT_EQ(world_.active_scene(), 1);
    panel_->open = true;
    device_->set_held(platform::Controller::RightTouch, platform::ControllerButton::One, true);
    // The button stays down for about 25 frames after the panel has closed. The single close and
    // the unchanged scene below show that the rest of that press does not count as a new one.
    run(0.5f);
    device_->set_held(platform::Controller::RightTouch, platform::ControllerButton::One, false);
    run(1.0f);
    EXPECT_EQ(panel_->closes, 1);
    EXPECT_EQ(world_.active_scene(), 1);
    // The next press leaves.
    device_->set_held(platform::Controller::RightTouch, platform::ControllerButton::One, true);
    // One frame of holding is enough to count as a press; the 0.6 s after the release covers the
    // half-second delay.
    world_.run_frame(kDt);
    device_->set_held(platform::Controller::RightTouch, platform::ControllerButton::One, false);
    run(0.6f);
    EXPECT_EQ(world_.active_scene(), 0);
}

}  // namespace
