// Device detection: the product-name rules on a headset, the desktop flags,
// the rigs, reticles and controller models each answer switches on, the
// display tuning and the guarded paths through rigs without children.
#include <gtest/gtest.h>

#include <memory>

#include "core/input/GeneralSettings.h"
#include "core/input/GyroCam.h"
#include "core/input/Oculus_Check.h"
#include "core/input/RotateFolower.h"
#include "core/input/device_holders.h"
#include "core/input/gaze_pointer_switch.h"
#include "core/input/head_tracking.h"
#include "engine/camera.h"
#include "engine/world.h"
#include "platform/device/fake_device_layer.h"

namespace {

// Most tests here script a FakeDeviceLayer, register a scene that builds the objects, load it with
// load_scene_now and then read what Oculus_Check left behind. The device and the flags have to be
// in place before the load, because the rig, reticles and pointers are already expected to be
// chosen when it returns. Only the headset's controller model and the repeat checks need frames,
// which the tests step by hand in sixtieths of a second. The later tests drop the shared scene for
// small worlds of their own, where the gaze pointer switch, incomplete rigs or the settings
// singleton can be watched alone.
constexpr float kDt = 1.0f / 60.0f;

// A scene with both rigs (the standalone one with its tracking space and
// eye anchors), reticles, pointers, controller models and the holder.
class DeviceCheckTest : public ::testing::Test {
protected:
    // The fake is shared with the component under test, so a test can change its fields before
    // loading and read its recorded calls afterwards through the same pointer.
    DeviceCheckTest() : device_(std::make_shared<platform::FakeDeviceLayer>()) {}

    // Objects that start switched off make a later active_self() of true mean that the check
    // turned them on.
    engine::Object& inactive(const char* name, engine::Object* parent = nullptr) {
        engine::Object& o = world_.create_object(name, parent);
        o.set_active(false);
        return o;
    }

    // Builds the scene; `settings` adds a GeneralSettings with those flags first.
    Oculus_Check& build(bool with_settings = false, bool gear_vr = false, bool oculus_go = false) {
        // Without settings the scene has no GeneralSettings object at all, which is a different
        // input from one whose two flags are both false. The desktop cases cover both.
        if (with_settings) {
            GeneralSettings& s = world_.create_object("GeneralSettings").add_component<GeneralSettings>();
            s.gearVr = gear_vr;
            s.oculusGo = oculus_go;
        }
        // Both rigs start inactive, so whichever is active after loading was selected by the
        // check.
        go_cam_ = &inactive("OCULUS CAM");
        engine::Object& tracking = world_.create_object("TrackingSpace", go_cam_);
        // Creation order matters. LeftEyeAnchor takes the first place under TrackingSpace, which
        // makes CenterEyeAnchor the second child, the one the follower is expected to receive on a
        // standalone headset. Swapping these lines would hand it the wrong eye.
        world_.create_object("LeftEyeAnchor", &tracking);
        go_head_ = &world_.create_object("CenterEyeAnchor", &tracking);
        gv_cam_ = &inactive("GEAR VR CAM");
        gv_head_ = &world_.create_object("VR Camera", gv_cam_);
        reticle_canvas_ = &world_.create_object("Reticle Canvas");
        gaze_reticle_ = &inactive("Gaze Reticle");
        touch_reticle_ = &inactive("Touch Reticle");
        // The two pointer objects start active, the opposite of what a standalone headset should
        // end with, so that case shows them being switched off.
        game_pointer_ = &world_.create_object("OVRGazePointer object");
        gvr_pointer_ = &world_.create_object("GvrReticlePointer");
        left_ctr_ = &inactive("Left Controller");
        right_ctr_ = &inactive("Right Controller");
        engine::Object& holder = world_.create_object("OculusControllers");
        controllers_ = &holder.add_component<OculusControllers>();
        go_ctr_ = &inactive("Go Controller", &holder);
        quest_ctr_ = &inactive("Quest Controller", &holder);
        controllers_->oculus_go_ctr = go_ctr_->weak();
        controllers_->oculus_quest_ctr = quest_ctr_->weak();
        engine::Object& pointers = world_.create_object("Pointers");
        gppr_ = &pointers.add_component<engine::Camera>();  // any component stands for the raycaster
        ovr_gaze_ = &pointers.add_component<engine::Camera>();
        // The two pointer components start in opposite states: gppr_ enabled and this one
        // disabled. A standalone headset has to flip both, and the other rig has to leave both as
        // they are.
        ovr_gaze_->set_enabled(false);
        follower_ = &world_.create_object("Follower").add_component<RotateFolower>();

        // The handles are filled in after add_component has returned. That works because the check
        // uses them only later in the load, so anything it must see has to be assigned before the
        // scene callback ends.
        Oculus_Check& check = world_.create_object("Oculus_Check").add_component<Oculus_Check>(device_);
        check.oculus_go_cam = go_cam_->weak();
        check.oculus_gv_cam = gv_cam_->weak();
        check.reticle_canvas = reticle_canvas_->weak();
        check.gaze_reticle = gaze_reticle_->weak();
        check.touch_reticle = touch_reticle_->weak();
        check.ovr_game_pointer = game_pointer_->weak();
        check.gvr_reticle_pointer = gvr_pointer_->weak();
        check.left_ctr = left_ctr_->weak();
        check.right_ctr = right_ctr_->weak();
        check.gppr = engine::Weak<engine::Component>(gppr_);
        check.ovr_gaze_pointer = engine::Weak<engine::Component>(ovr_gaze_);
        check.oculus_controllers = engine::Weak<OculusControllers>(controllers_);
        check.rotate_folower = engine::Weak<RotateFolower>(follower_);
        return check;
    }

    // The flags are captured by value because the world keeps the callback after this function
    // returns. The result is handed over through check_ and not returned, since ASSERT_TRUE can
    // only be used in a function returning void.
    void build_scene(bool with_settings = false, bool gear_vr = false, bool oculus_go = false) {
        world_.register_scene(0, [=, this](engine::World&) { check_ = &build(with_settings, gear_vr, oculus_go); });
        ASSERT_TRUE(world_.load_scene_now(0).ok());
    }

    std::shared_ptr<platform::FakeDeviceLayer> device_;
    engine::World world_;
    Oculus_Check* check_ = nullptr;
    // Borrowed pointers to objects owned by world_. build() fills them, so they stay null in a
    // test that registers a scene of its own without calling it.
    engine::Object *go_cam_ = nullptr, *go_head_ = nullptr, *gv_cam_ = nullptr, *gv_head_ = nullptr;
    engine::Object *reticle_canvas_ = nullptr, *gaze_reticle_ = nullptr, *touch_reticle_ = nullptr;
    engine::Object *game_pointer_ = nullptr, *gvr_pointer_ = nullptr;
    engine::Object *left_ctr_ = nullptr, *right_ctr_ = nullptr, *go_ctr_ = nullptr, *quest_ctr_ = nullptr;
    engine::Component *gppr_ = nullptr, *ovr_gaze_ = nullptr;
    OculusControllers* controllers_ = nullptr;
    RotateFolower* follower_ = nullptr;
};

// One product name and the outcome expected on Android. A name that is not standalone must select
// the Gear VR rig, so one flag decides both is_oculus_go and is_gearVR.
struct NameCase {
    const char* product_name;
    bool standalone;
    const char* controller_after_half_second;  // "go" or "quest"
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ProductNameTest : public DeviceCheckTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProductNameTest, PicksTheRigAndTheControllerModel) {
    const NameCase& c = GetParam();
    // The name counts only on Android, so the platform has to be set along with it, and both
    // before the scene loads.
    device_->kind = platform::PlatformKind::Android;
    device_->product_name = c.product_name;
    build_scene();

    EXPECT_EQ(check_->is_oculus_go, c.standalone);
    EXPECT_EQ(check_->is_gearVR, !c.standalone);
    EXPECT_EQ(check_->active_cam.get(), c.standalone ? go_cam_ : gv_cam_);
    EXPECT_TRUE(check_->active_cam.get()->active_self());
    EXPECT_EQ(go_cam_->active_self(), c.standalone);
    // Standalone: the headset's gaze pointer on, the cardboard pointers and
    // the reticle canvas off... except that gaze mode turns the canvas on again.
    EXPECT_EQ(ovr_gaze_->enabled(), c.standalone);
    EXPECT_EQ(gppr_->enabled(), !c.standalone);
    EXPECT_EQ(game_pointer_->active_self(), !c.standalone);
    EXPECT_EQ(gvr_pointer_->active_self(), !c.standalone);
    EXPECT_TRUE(reticle_canvas_->active_self());
    EXPECT_TRUE(gaze_reticle_->active_self());
    EXPECT_FALSE(touch_reticle_->active_self());
    if (c.standalone) {
        EXPECT_TRUE(right_ctr_->active_self());  // the left controller's position is not tracked
        EXPECT_FALSE(left_ctr_->active_self());
        EXPECT_EQ(check_->active_controller.get(), right_ctr_);
        EXPECT_EQ(follower_->obj_origin_rotation.get(), go_head_);  // second child of the first child
    } else {
        // The cardboard-style rig has no controller model to hold, so the handle stays empty.
        EXPECT_EQ(check_->active_controller.get(), nullptr);
        EXPECT_EQ(follower_->obj_origin_rotation.get(), gv_head_);  // the rig's first child
    }

    // The controller model follows 0.5 s after start.
    world_.run_frames(29, kDt);
    EXPECT_FALSE(go_ctr_->active_self());
    EXPECT_FALSE(quest_ctr_->active_self());
    // 29 frames come to about 0.483 s, just short of the delay, and these two bring the total to
    // 31 frames, about 0.517 s. Frame 30 is not checked on its own, because the sum of rounded
    // 1/60 steps may fall on either side of 0.5.
    world_.run_frames(2, kDt);
    // The conversion to std::string makes this compare the text and not two pointers.
    const bool go = std::string(c.controller_after_half_second) == "go";
    EXPECT_EQ(go_ctr_->active_self(), go);
    EXPECT_EQ(quest_ctr_->active_self(), !go);
}

// "Quest 2" and "Meta quest pro" show that either spelling may stand anywhere in the name, while
// "Oculus Go" has to match as a whole. The controller model is chosen apart from the rig: "Pixel
// 7" gets the Gear VR rig and still ends with the Quest model.
INSTANTIATE_TEST_SUITE_P(Names, ProductNameTest,
                         ::testing::Values(NameCase{"Oculus Go", true, "go"},
                                           NameCase{"Oculus Quest", true, "quest"},
                                           NameCase{"Quest 2", true, "quest"},
                                           NameCase{"Meta quest pro", true, "quest"},
                                           NameCase{"Pixel 7", false, "quest"},
                                           NameCase{"QUEST", false, "quest"},  // the rule knows two spellings only
                                           NameCase{"Oculus Go 2", false, "quest"},  // "Oculus Go" is exact
                                           NameCase{"", false, "quest"}));

// The hand follows from position tracking. With LeftTouch in the tracked set the left model is
// shown; the product-name cases leave it out and get the right one.
TEST_F(DeviceCheckTest, LeftHandedStandaloneUsesTheLeftModel) {
    device_->kind = platform::PlatformKind::Android;
    device_->product_name = "Oculus Quest";
    device_->position_tracked.insert(platform::Controller::LeftTouch);
    build_scene();
    EXPECT_TRUE(Oculus_Check::leftHanded);
    EXPECT_TRUE(left_ctr_->active_self());
    EXPECT_FALSE(right_ctr_->active_self());
    EXPECT_EQ(check_->active_controller.get(), left_ctr_);
}

// gear_vr and oculus_go reach the scene only when with_settings is true, since build() otherwise
// creates nothing to hold them.
struct DesktopCase {
    bool with_settings;
    bool gear_vr;
    bool oculus_go;
    const char* rig;  // "gv", "go" or "" (none)
};

class DesktopFlagsTest : public DeviceCheckTest, public ::testing::WithParamInterface<DesktopCase> {};

TEST_P(DesktopFlagsTest, FollowTheGeneralSettings) {
    const DesktopCase& c = GetParam();
    device_->product_name = "Oculus Quest";  // ignored off Android
    build_scene(c.with_settings, c.gear_vr, c.oculus_go);
    const std::string rig = c.rig;
    // An empty rig name stands for no rig at all, so the active camera handle must resolve to
    // null.
    EXPECT_EQ(check_->active_cam.get(), rig == "gv" ? gv_cam_ : rig == "go" ? go_cam_ : nullptr);
    EXPECT_EQ(check_->is_gearVR, rig == "gv");
    EXPECT_EQ(check_->is_oculus_go, rig == "go");
    // The imitated standalone set-up skips the hand choice but shows the Go's model.
    EXPECT_FALSE(right_ctr_->active_self());
    // No frame has run yet, so here the model is expected as soon as the scene is loaded, unlike
    // on the headset, where it waits half a second.
    EXPECT_EQ(go_ctr_->active_self(), rig == "go");
    if (c.with_settings) {
        ASSERT_NE(GeneralSettings::_instance.get(), nullptr);
        // build() never sets editorDebug, so the value comes from the classes under test. It has
        // to hold for each case with settings, also when both rig flags are off.
        EXPECT_TRUE(GeneralSettings::_instance.get()->editorDebug);
        EXPECT_EQ(check_->general_settings.get(), GeneralSettings::_instance.get());
    }
}

// The first two rows reach the same result by different paths: no settings object, and a settings
// object that asks for no rig.
INSTANTIATE_TEST_SUITE_P(Flags, DesktopFlagsTest,
                         ::testing::Values(DesktopCase{false, false, false, ""},
                                           DesktopCase{true, false, false, ""},
                                           DesktopCase{true, true, false, "gv"},
                                           DesktopCase{true, true, true, "gv"},  // gearVr wins
                                           DesktopCase{true, false, true, "go"}));

// Here gppr refers to a real GazePointerSwitch in place of the camera used in the shared scene.
// The test therefore follows the whole chain: the check disables the component, and the switch
// passes that on to the world's gaze pointer. Each name gets a new world, so the second pass does
// not inherit the first one's pointer state.
TEST_F(DeviceCheckTest, TheGazeRaycasterIsOffOnlyOnAStandaloneHeadset) {
    device_->kind = platform::PlatformKind::Android;
    for (const char* name : {"Pixel 7", "Oculus Go"}) {
        engine::World world;
        device_->product_name = name;
        world.register_scene(0, [&](engine::World& w) {
            auto& gaze = w.create_object("GvrPointerPhysicsRaycaster").add_component<input::GazePointerSwitch>();
            w.create_object("Oculus_Check").add_component<Oculus_Check>(device_).gppr =
                engine::Weak<engine::Component>(&gaze);
        });
        ASSERT_TRUE(world.load_scene_now(0).ok());
        EXPECT_EQ(world.gaze_pointer().enabled, std::string(name) == "Pixel 7") << name;
    }
}

// The gaze pointer may dwell only where its view follows the head, and on
// phones; the switch keeps that right current as the view changes.
TEST(GazeDwellRight, FollowsTheViewTheGazeCastsFrom) {
    // PerEye renders to both eyes, HeadTracked adds a HeadTracking component, Gyroscope adds a
    // GyroCam, and Flat has none of these.
    enum class View { Flat, PerEye, HeadTracked, Gyroscope };
    struct Case {
        const char* name;
        platform::PlatformKind platform;
        View view;
        bool head_tracked;
        bool gyroscope;
        bool may_dwell;
    };
    using platform::PlatformKind;
    // On a desktop a sensor alone earns nothing, as in the second row, and neither does a
    // component whose sensor is silent, as in the fourth. The two must come together, or the
    // camera must render to both eyes. On Android and iOS even a flat view may dwell.
    const Case cases[] = {
        {"desktop, flat view turned by the mouse", PlatformKind::Other, View::Flat, false, false, false},
        {"desktop, a gyroscope the flat view does not use", PlatformKind::Other, View::Flat, false, true, false},
        {"desktop, the VR view", PlatformKind::Other, View::PerEye, false, false, true},
        {"desktop, a camera on the head pose while untracked", PlatformKind::Other, View::HeadTracked, false, false, false},
        {"a tracked headset", PlatformKind::Other, View::HeadTracked, true, false, true},
        {"a view turned by the gyroscope", PlatformKind::Other, View::Gyroscope, false, true, true},
        {"a phone's flat view", PlatformKind::Android, View::Flat, false, false, true},
        {"an iPhone's lobby", PlatformKind::IOS, View::Flat, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<platform::FakeDeviceLayer>();
        device->kind = c.platform;
        device->head.tracked = c.head_tracked;
        device->gyroscope = c.gyroscope;
        engine::World world;
        engine::Object& view = world.create_object("View");
        // The switch is given no reference to this object; the tag is what marks its camera as the
        // main one.
        view.set_tag("MainCamera");
        engine::Camera& camera = view.add_component<engine::Camera>();
        // Setting None explicitly keeps the head-tracked and gyroscope rows from gaining the right
        // through a camera that renders to both eyes.
        camera.target_eye = c.view == View::PerEye ? engine::TargetEye::Both : engine::TargetEye::None;
        if (c.view == View::HeadTracked) view.add_component<input::HeadTracking>(device);
        if (c.view == View::Gyroscope) view.add_component<GyroCam>(device);
        // The switch is created last so that the view is complete when it is enabled. The first
        // expectation below reads the answer before any frame has run, the second after one frame
        // has refreshed it.
        world.create_object("GvrPointerPhysicsRaycaster").add_component<input::GazePointerSwitch>(device);
        EXPECT_EQ(world.gaze_pointer().may_dwell, c.may_dwell) << "from the switch's enable";
        world.run_frame(kDt);
        EXPECT_EQ(world.gaze_pointer().may_dwell, c.may_dwell);
        // Dwelling and being enabled are separate: a pointer that may not dwell still stays on.
        EXPECT_TRUE(world.gaze_pointer().enabled);
    }
    // The view changes under it: the player's VR camera comes on later.
    engine::World world;
    engine::Object& view = world.create_object("View");
    view.set_tag("MainCamera");
    engine::Camera& camera = view.add_component<engine::Camera>();
    camera.target_eye = engine::TargetEye::None;
    world.create_object("GvrPointerPhysicsRaycaster")
        .add_component<input::GazePointerSwitch>(std::make_shared<platform::FakeDeviceLayer>());
    world.run_frame(kDt);
    EXPECT_FALSE(world.gaze_pointer().may_dwell);
    // Only a camera field changes and nothing tells the switch, so it has to look at the view
    // again during the frame. One frame must be enough.
    camera.target_eye = engine::TargetEye::Both;
    world.run_frame(kDt);
    EXPECT_TRUE(world.gaze_pointer().may_dwell);
}

// Comparing the whole call list checks three things: both calls are made, the frequency comes
// first, and neither is repeated over the three frames.
TEST_F(DeviceCheckTest, AHeadsetDisplayIsSetTo72HzAndLowFoveationOnce) {
    device_->display = true;
    build_scene();
    world_.run_frames(3, kDt);
    EXPECT_EQ(device_->calls, (std::vector<std::string>{"frequency 72", "foveation 1"}));
}

// The same three frames with the fake's display left at its default must produce no calls.
TEST_F(DeviceCheckTest, NoDisplayNoTuning) {
    build_scene();
    world_.run_frames(3, kDt);
    EXPECT_TRUE(device_->calls.empty());
}

TEST_F(DeviceCheckTest, GazeOffShowsTheTouchReticle) {
    world_.register_scene(0, [this](engine::World&) {
        check_ = &build();
        // use_gaze is cleared inside the scene callback, after build() and before the check acts
        // on it. Once load_scene_now has returned, the reticle would already have been chosen.
        check_->use_gaze = false;
        // Gaze mode switches the canvas on. Starting with it off shows that touch mode does not.
        reticle_canvas_->set_active(false);
    });
    ASSERT_TRUE(world_.load_scene_now(0).ok());
    EXPECT_TRUE(touch_reticle_->active_self());
    EXPECT_FALSE(gaze_reticle_->active_self());
    EXPECT_FALSE(reticle_canvas_->active_self());
    EXPECT_FALSE(Oculus_Check::gaze_mode_on());
}

// The two names take the two rigs in turn. "Oculus Go" finds a TrackingSpace without a second
// child, and "Pixel 7" finds a rig without a first one. In both cases the lookup fails and the
// follower's origin must not be written.
TEST_F(DeviceCheckTest, RigsWithoutTheirChildrenLeaveTheFollowerAlone) {
    device_->kind = platform::PlatformKind::Android;
    for (const char* name : {"Oculus Go", "Pixel 7"}) {
        engine::World world;
        device_->product_name = name;
        RotateFolower* follower = nullptr;
        engine::Object* earlier = nullptr;
        world.register_scene(0, [&](engine::World& w) {
            engine::Object& go_cam = w.create_object("OCULUS CAM");
            w.create_object("TrackingSpace", &go_cam);  // no second child below it
            engine::Object& gv_cam = w.create_object("GEAR VR CAM");  // no children at all
            earlier = &w.create_object("Earlier Origin");
            follower = &w.create_object("Follower").add_component<RotateFolower>();
            // Starting from a real origin tells a follower that was left alone from one whose
            // origin was overwritten with null.
            follower->obj_origin_rotation = earlier->weak();
            Oculus_Check& check = w.create_object("Oculus_Check").add_component<Oculus_Check>(device_);
            check.oculus_go_cam = go_cam.weak();
            check.oculus_gv_cam = gv_cam.weak();
            check.rotate_folower = engine::Weak<RotateFolower>(follower);
        });
        ASSERT_TRUE(world.load_scene_now(0).ok()) << name;
        world.run_frames(40, kDt);  // Setup_Controller without a holder: nothing
        EXPECT_EQ(follower->obj_origin_rotation.get(), earlier) << name;
    }
}

// Neither a device nor any of the scene handles is given, so the check has to run with all of them
// empty. Gaze mode is still on, because use_gaze is not changed here.
TEST_F(DeviceCheckTest, WithoutADeviceLayerItIsADesktopWithNoHeadset) {
    world_.register_scene(0, [this](engine::World& w) {
        check_ = &w.create_object("Oculus_Check").add_component<Oculus_Check>();
    });
    ASSERT_TRUE(world_.load_scene_now(0).ok());
    // 40 frames are about 0.67 s, enough to take in the delayed controller step as well.
    world_.run_frames(40, kDt);
    EXPECT_FALSE(check_->is_oculus_go);
    EXPECT_FALSE(check_->is_gearVR);
    EXPECT_EQ(check_->active_cam.get(), nullptr);
    EXPECT_TRUE(Oculus_Check::gaze_mode_on());
    EXPECT_FALSE(Oculus_Check::standalone_headset());
}

// Loading scene 0 a second time runs the same callback and so creates a second GeneralSettings.
// The first has to outlive the load and stay the registered instance, and the count of one shows
// that the newcomer is gone.
TEST(GeneralSettingsTest, TheFirstInstanceSurvivesLoadsAndASecondRemovesItself) {
    engine::World world;
    world.register_scene(0, [](engine::World& w) { w.create_object("GeneralSettings").add_component<GeneralSettings>(); });
    ASSERT_TRUE(world.load_scene_now(0).ok());
    engine::Weak<GeneralSettings> first = GeneralSettings::_instance;  // a handle: a successor could reuse the address
    ASSERT_TRUE(first.alive());
    ASSERT_TRUE(world.load_scene(0).ok());
    // Unlike load_scene_now, load_scene needs frames to run before its result can be checked.
    world.run_frames(2, kDt);
    EXPECT_EQ(GeneralSettings::_instance.get(), first.get());
    EXPECT_EQ(world.find_components<GeneralSettings>().size(), 1u);
}

}  // namespace
