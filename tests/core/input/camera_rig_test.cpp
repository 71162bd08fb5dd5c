// The camera rigs: the rig chosen per view mode, the panel follower's ease
// and snap with a unit quaternion, the drag camera's turn and pitch limits,
// the gyroscope camera, the head pose, the controller model's pose and return.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/input/CameraManager.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/ControllerRotator.h"
#include "core/input/GyroCam.h"
#include "core/input/head_tracking.h"
#include "core/input/OculusVRTracking.h"
#include "core/input/PanoCam.h"
#include "core/input/RotateFolower.h"
#include "core/input/camera_holders.h"
#include "core/input/device_input_bridge.h"
#include "engine/world.h"
#include "platform/device/fake_device_layer.h"

namespace {

// Fifty frames make a second, so a half-second wait in these tests is 25 frames.
constexpr float kDt = 0.02f;

float quat_length(engine::Quat q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

// ---- CameraManager ----

struct Rigs {
    engine::Object* vr = nullptr;
    engine::Object* pano = nullptr;
    engine::Object* pano_parent = nullptr;
    engine::Object* events = nullptr;
    CameraManager* cameras = nullptr;
    RotateFolower* follower = nullptr;
};

// Builds the whole camera scene and hands back borrowed pointers; the world owns the objects. It
// runs inside a scene loader, so the manager's fields are filled before the manager starts and
// makes its choice.
Rigs build_rigs(engine::World& w) {
    Rigs r;
    engine::Object& vr_rig = w.create_object("GEAR VR CAM");
    r.vr = &w.create_object("VR Camera", &vr_rig);
    engine::Camera& vr_cam = r.vr->add_component<engine::Camera>();
    // Both cameras start switched off, so whichever is active afterwards was switched on by the
    // manager.
    r.vr->set_active(false);
    r.pano_parent = &w.create_object("PanoramaRig");
    // This tilt and the camera's own below are there to be undone: the panorama case expects both
    // local rotations back at identity.
    r.pano_parent->transform().set_local_rotation(engine::Quat::euler(10.0f, 20.0f, 0.0f));
    r.pano = &w.create_object("PanoramaCamera", r.pano_parent);
    r.pano->transform().set_local_rotation(engine::Quat::euler(5.0f, 0.0f, 0.0f));
    engine::Camera& pano_cam = r.pano->add_component<engine::Camera>();
    r.pano->set_active(false);
    // Unlike the cameras this one starts active, so the VR case shows that the manager switches it
    // off.
    r.events = &w.create_object("EventSystem");
    r.follower = &w.create_object("Follower").add_component<RotateFolower>();
    r.cameras = &w.create_object("CameraManager").add_component<CameraManager>();
    r.cameras->vr_camera = r.vr->weak();
    r.cameras->vr_cam = engine::Weak<engine::Camera>(vr_cam);
    r.cameras->panorama_camera = r.pano->weak();
    r.cameras->pano_cam = engine::Weak<engine::Camera>(pano_cam);
    r.cameras->pano_event_system = r.events->weak();
    r.cameras->rotate_folower = engine::Weak<RotateFolower>(r.follower);
    return r;
}

// One row of the table below. Without a switcher the mode is not handed to anything, and the
// expected rig is then the panorama one even if the row says VIRTUAL_REALITY.
struct RigCase {
    bool with_switcher;
    View_Mode mode;
    bool vr;
};

class CameraChoiceTest : public ::testing::TestWithParam<RigCase> {};

TEST_P(CameraChoiceTest, ActivatesTheRigOfTheMode) {
    const RigCase& c = GetParam();
    engine::World world;
    // The switcher has to exist before the scene loads, because the manager reads the view mode
    // from it when it picks a rig.
    if (c.with_switcher) world.create_object("CardboardSwitcher").add_component<CardboardSwitcher>().view_mode = c.mode;
    Rigs r;
    // The loader captures r by reference and fills it during the load; until then its pointers are
    // null.
    world.register_scene(1, [&](engine::World& w) { r = build_rigs(w); });
    ASSERT_TRUE(world.load_scene_now(1).ok());
    world.run_frame(kDt);

    EXPECT_EQ(r.vr->active_self(), c.vr);
    EXPECT_EQ(r.pano->active_self(), !c.vr);
    EXPECT_EQ(r.events->active_self(), !c.vr);
    engine::Object* active = c.vr ? r.vr : r.pano;
    ASSERT_NE(r.cameras->active_camera.get(), nullptr);
    // active_camera holds the Camera component, so its owner is compared; active_cam_transform and
    // the follower's origin hold the object itself.
    EXPECT_EQ(&r.cameras->active_camera.get()->object(), active);
    EXPECT_EQ(r.cameras->active_cam_transform.get(), active);
    EXPECT_EQ(r.follower->obj_origin_rotation.get(), active);  // named "VR Camera" / "PanoramaCamera"
    if (c.vr) {
        // The VR camera is turned half way round about y, while the panorama camera and its parent
        // are both reset to no rotation.
        EXPECT_TRUE(engine::approx_equal(r.vr->transform().rotation(), engine::Quat::euler(0.0f, -180.0f, 0.0f)));
    } else {
        EXPECT_EQ(r.pano->transform().local_rotation(), engine::Quat::identity());
        EXPECT_EQ(r.pano_parent->transform().local_rotation(), engine::Quat::identity());
    }
    EXPECT_EQ(CameraManager::ins.get(), r.cameras);
}

// VR needs both a switcher and VIRTUAL_REALITY. NONE and a scene without a switcher both fall back
// to the panorama rig.
INSTANTIATE_TEST_SUITE_P(Modes, CameraChoiceTest,
                         ::testing::Values(RigCase{true, View_Mode::VIRTUAL_REALITY, true},
                                           RigCase{true, View_Mode::PANORAMA, false},
                                           RigCase{true, View_Mode::NONE, false},
                                           RigCase{false, View_Mode::VIRTUAL_REALITY, false}));

// The manager sets the follower's origin only for a camera with a known object name. There is no
// switcher here, so the panorama rig is chosen, and its new name leaves the origin empty.
TEST(CameraChoice, ACameraOfAnotherNameIsNotTheFollowersOrigin) {
    engine::World world;
    Rigs r;
    world.register_scene(1, [&](engine::World& w) {
        r = build_rigs(w);
        // Renamed inside the loader, before the manager has started and looked at the name.
        r.pano->set_name("Some Camera");
    });
    ASSERT_TRUE(world.load_scene_now(1).ok());
    world.run_frame(kDt);
    EXPECT_EQ(r.follower->obj_origin_rotation.get(), nullptr);
}

// The manager's handles are all left empty although VR is asked for. The frames must pass without
// a camera being chosen and without a crash.
TEST(CameraChoice, MissingRigsAreSkipped) {
    engine::World world;
    world.create_object("CardboardSwitcher").add_component<CardboardSwitcher>().view_mode = View_Mode::VIRTUAL_REALITY;
    CameraManager& cameras = world.create_object("CameraManager").add_component<CameraManager>();
    world.run_frames(2, kDt);
    EXPECT_EQ(cameras.active_camera.get(), nullptr);
}

// ---- RotateFolower ----

class FollowerTest : public ::testing::Test {
protected:
    FollowerTest() {
        head_ = &world_.create_object("Head");
        head_->transform().set_rotation(engine::Quat::euler(0.0f, 90.0f, 0.0f));
        panel_ = &world_.create_object("Panels");
        panel_->transform().set_rotation(engine::Quat::euler(20.0f, 0.0f, 0.0f));  // its own tilt
        child_ = &world_.create_object("Panel", panel_);
        // Three units from the panel's pivot, which sits at the origin. At the origin itself the
        // child would have no direction to look in, and the check on its forward vector would mean
        // nothing.
        child_->transform().set_local_position({0.0f, 0.0f, 3.0f});
        follower_ = &world_.create_object("Follower").add_component<RotateFolower>();
        follower_->rotate_speed = 2.0f;
        follower_->obj_origin_rotation = head_->weak();
        follower_->obj_to_rotate = panel_->weak();
    }
    // The pose the follower aims at: x and z from the panel, y and w from the head, scaled back to
    // unit length. With the panel tilted 20 degrees and the head turned 90, the mix is about
    // (0.174, 0.707, 0, 0.707), whose length is 1.015, so it is no rotation until normalised. It
    // reads the panel's present rotation, so it must be called before the frame it predicts.
    engine::Quat target() const {
        const engine::Quat p = panel_->transform().rotation();
        const engine::Quat h = head_->transform().rotation();
        return engine::Quat::normalized_from(p.x, h.y, p.z, h.w);
    }

    // The world owns the objects. The pointers below are borrowed and must not be read once their
    // object is destroyed.
    engine::World world_;
    engine::Object* head_ = nullptr;
    engine::Object* panel_ = nullptr;
    engine::Object* child_ = nullptr;
    RotateFolower* follower_ = nullptr;
};

TEST_F(FollowerTest, EasesDuringTheFirstHalfSecondThenSnaps) {
    world_.run_frame(kDt);  // start
    world_.run_frame(kDt);  // factor 0.08: partway
    const engine::Quat eased = panel_->transform().rotation();
    EXPECT_FALSE(engine::approx_equal(eased, target(), 1.0f));
    // An ease that blended components without normalising would drift away from length 1 here.
    EXPECT_NEAR(quat_length(eased), 1.0f, 1e-4f);

    // With the two frames already run this comes to 0.54 seconds, past the end of the easing, so
    // one more frame is enough to reach the new target in full.
    world_.run_for(0.5f, kDt);
    head_->transform().set_rotation(engine::Quat::euler(0.0f, -45.0f, 0.0f));
    // Taken after the head turns but before the frame runs, since the frame rewrites the panel's x
    // and z that go into it.
    const engine::Quat expected = target();
    world_.run_frame(kDt);
    const engine::Quat snapped = panel_->transform().rotation();
    EXPECT_TRUE(engine::approx_equal(snapped, expected, 0.05f));
    EXPECT_NEAR(quat_length(snapped), 1.0f, 1e-4f);
    // The first child looks at the world origin.
    const engine::Vec3 to_origin = (engine::Vec3::zero() - child_->transform().position()).normalized();
    EXPECT_TRUE(engine::approx_equal(child_->transform().forward(), to_origin, 1e-3f));
}

TEST_F(FollowerTest, StopsWhileSwitchedOffAndWithoutItsObjects) {
    follower_->rotate = false;
    const engine::Quat before = panel_->transform().rotation();
    world_.run_frames(5, kDt);
    EXPECT_EQ(panel_->transform().rotation(), before);
    // From here on head_ and child_ are stale, so target() can no longer be called. The follower
    // holds weak handles and sees them as empty.
    child_->destroy();
    head_->destroy();
    world_.run_frame(kDt);
    follower_->rotate = true;
    world_.run_frames(3, kDt);  // no origin: nothing, no crash
    EXPECT_EQ(panel_->transform().rotation(), before);
}

// ---- PanoCam ----

class DragCameraTest : public ::testing::Test {
protected:
    // Yaw goes to the rig and pitch to the camera below it, so pitch is a local rotation that
    // rides on the yaw. Half a degree a pixel makes the expected angles easy to work out.
    DragCameraTest() {
        yaw_ = &world_.create_object("PanoramaRig");
        pitch_ = &world_.create_object("PanoramaCamera", yaw_);
        drag_ = &yaw_->add_component<PanoCam>();
        drag_->rotate_speed = 0.5f;
        drag_->min = -30.0f;
        drag_->max = 30.0f;
        drag_->x_object = yaw_->weak();
        drag_->y_object = pitch_->weak();
        world_.input().move_mouse_to({100.0f, 100.0f});
        // This frame takes in the jump to (100, 100), so the first drag is measured from there and
        // not from the mouse's earlier place.
        world_.run_frame(kDt);
    }
    // Moves the mouse by the given pixels in one frame, then runs a second frame with the button
    // up, so that each call begins a new press and two drags do not join.
    void drag(engine::Vec2 by, bool held) {
        if (held) world_.input().press_mouse(engine::MouseButton::Left);
        world_.input().move_mouse_to(world_.input().mouse_position() + by);
        world_.run_frame(kDt);
        if (held) world_.input().release_mouse(engine::MouseButton::Left);
        world_.run_frame(kDt);
    }
    engine::World world_;
    engine::Object* yaw_ = nullptr;
    engine::Object* pitch_ = nullptr;
    PanoCam* drag_ = nullptr;
};

TEST_F(DragCameraTest, ADragTurnsYawAgainstTheMovementAndPitchWithinItsLimits) {
    drag({40.0f, 20.0f}, true);
    // 40 pixels at 0.5 give 20 degrees of yaw, with the sign turned; 20 pixels give 10 degrees of
    // pitch, with the sign kept.
    EXPECT_TRUE(engine::approx_equal(yaw_->transform().rotation(), engine::Quat::euler(0.0f, -20.0f, 0.0f), 0.01f));
    EXPECT_FLOAT_EQ(drag_->rotationY, 10.0f);
    EXPECT_TRUE(engine::approx_equal(pitch_->transform().local_rotation(), engine::Quat::euler(10.0f, 0.0f, 0.0f)));
    drag({0.0f, 200.0f}, true);
    // 10 + 200 * 0.5 would be 110, so the upper limit of 30 holds. The next drag starts from the
    // clamped 30, and 30 - 200 stops at -30.
    EXPECT_FLOAT_EQ(drag_->rotationY, 30.0f);
    drag({0.0f, -400.0f}, true);
    EXPECT_FLOAT_EQ(drag_->rotationY, -30.0f);
}

TEST_F(DragCameraTest, NothingTurnsWithoutTheButton) {
    const engine::Quat yaw = yaw_->transform().rotation();
    const engine::Quat pitch = pitch_->transform().local_rotation();
    drag({80.0f, 80.0f}, false);
    EXPECT_EQ(yaw_->transform().rotation(), yaw);
    EXPECT_EQ(pitch_->transform().local_rotation(), pitch);
    EXPECT_FLOAT_EQ(drag_->rotationY, 0.0f);
}

// A drag of 40 pixels down and the same 40 back up, as the window delivers
// it (the press, six motions, the release after the last motion of its
// frame), spread over more or fewer frames: the view comes back to where it
// was, and the way down turns by its length whatever the speed.
TEST_F(DragCameraTest, TheSameDistanceDownAndUpReturnsTheViewAtAnySpeed) {
    // Sends one press, six motions and a release, with a frame after every 6 / frames motions: 6
    // gives six frames, 3 gives three, and 1 puts the whole stroke in a single frame. The count
    // must divide 6. The last motion gets no frame of its own, so it shares one with the release.
    auto stroke = [&](float dy, int frames) {
        const engine::Vec2 start = world_.input().mouse_position();
        world_.input().press_mouse(engine::MouseButton::Left);
        for (int step = 1; step <= 6; ++step) {
            world_.input().move_mouse_to(start + engine::Vec2{dy / 12.0f, dy * static_cast<float>(step) / 6.0f});
            if (step % (6 / frames) == 0 && step < 6) world_.run_frame(kDt);
        }
        world_.input().release_mouse(engine::MouseButton::Left);
        // These 9 extra pixels come after the release and must not turn the view, though they
        // arrive in the same frame as the last part of the drag.
        world_.input().move_mouse_to(start + engine::Vec2{dy / 12.0f, dy + 9.0f});  // on, after the release
        world_.run_frame(kDt);
    };
    // The rounds share one camera, and each must end where it began for the next to have room: a
    // stroke of 40 pixels turns 20 degrees, from 0 to 20, and stays inside the limit of 30. A
    // clamped stroke would not come back to its start.
    for (int frames : {6, 3, 1}) {
        SCOPED_TRACE(std::to_string(frames) + " frames a stroke");
        const engine::Quat yaw = yaw_->transform().rotation();
        const float pitch = drag_->rotationY;
        stroke(40.0f, frames);
        EXPECT_NEAR(drag_->rotationY, pitch + 40.0f * drag_->rotate_speed, 1e-4f) << "down by its length";
        stroke(-40.0f, frames);
        EXPECT_NEAR(drag_->rotationY, pitch, 1e-4f);
        EXPECT_TRUE(engine::approx_equal(yaw_->transform().rotation(), yaw, 1e-4f));
    }
}

TEST(DragCamera, StartsAtItsInitialYaw) {
    engine::World world;
    engine::Object& rig = world.create_object("PanoramaRig");
    world.register_scene(1, [&](engine::World& w) {
        engine::Object& o = w.create_object("Pano");
        o.add_component<PanoCam>().initial_y_rotation = 75.0f;
    });
    (void)rig;
    // No frame is run after the load, so the yaw has to be in place by the time this call returns.
    ASSERT_TRUE(world.load_scene_now(1).ok());
    engine::Object* pano = world.find_object("Pano");
    ASSERT_NE(pano, nullptr);
    EXPECT_TRUE(engine::approx_equal(pano->transform().rotation(), engine::Quat::euler(0.0f, 75.0f, 0.0f)));
}

// ---- GyroCam ----

TEST(GyroCamera, TurnsAPivotByTheRateAsDegreesPerFrameUnlessAFingerIsDown) {
    auto device = std::make_shared<platform::FakeDeviceLayer>();
    device->gyroscope = true;
    engine::World world;
    engine::Object& camera = world.create_object("PanoramaCamera");
    // A place away from the origin, to show that the pivot is made where the camera stands.
    camera.transform().set_position({1.0f, 2.0f, 3.0f});
    GyroCam& gyro = camera.add_component<GyroCam>(device);
    world.run_frame(kDt);  // start: the pivot, the gyroscope on
    // The component makes this pivot in its first frame and puts the camera under it, so it cannot
    // be fetched any earlier.
    engine::Object* pivot = gyro.cam_parent.get();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->name(), "CamParent");
    EXPECT_EQ(camera.parent(), pivot);
    EXPECT_TRUE(engine::approx_equal(pivot->transform().position(), {1.0f, 2.0f, 3.0f}));
    // The list is compared whole: the gyroscope is switched on once and nothing else is recorded.
    EXPECT_EQ(device->calls, std::vector<std::string>{"gyro on"});
    const engine::Quat start = pivot->transform().rotation();

    device->gyro_rate = {0.0f, 2.0f, 0.0f};  // "2" about y: -2 degrees a frame
    world.run_frames(5, kDt);
    // 5 frames of 2 degrees make 10. The rate is not multiplied by the frame time, which would
    // give only 0.2. The angle has no sign, so this checks the amount and not the direction.
    EXPECT_NEAR(engine::angle_between(start, pivot->transform().rotation()), 10.0f, 0.05f);
    // The rate stays at 2 while the finger is down, so an unchanged angle shows that touch pauses
    // the turning.
    world.input().set_touch_count(1);
    world.run_frames(5, kDt);
    EXPECT_NEAR(engine::angle_between(start, pivot->transform().rotation()), 10.0f, 0.05f);
}

// ---- Head pose, controller pose and return ----

TEST(HeadPose, TheTrackedHeadTurnsTheVrCamera) {
    auto device = std::make_shared<platform::FakeDeviceLayer>();
    engine::World world;
    engine::Object& camera = world.create_object("VR Camera");
    camera.add_component<input::HeadTracking>(device);
    device->head.rotation = {0.0f, 0.0f, 0.0f, 2.0f};  // not unit: normalised on the way in
    world.run_frames(2, kDt);
    EXPECT_EQ(camera.transform().local_rotation(), engine::Quat::identity());  // untracked: left alone
    // The tracked flag alone decides whether the pose is used; after it is set, one frame is
    // enough for the new pose to arrive.
    device->head.tracked = true;
    const engine::Quat yaw = engine::Quat::euler(0.0f, 30.0f, 0.0f);
    device->head.rotation = {yaw.x, yaw.y, yaw.z, yaw.w};
    device->head.position = {0.0f, 1.6f, 0.0f};
    world.run_frame(kDt);
    EXPECT_TRUE(engine::approx_equal(camera.transform().local_rotation(), yaw));
    // The pose is written as a local one, so a parent rig could still move and turn the camera as
    // a whole.
    EXPECT_TRUE(engine::approx_equal(camera.transform().local_position(), {0.0f, 1.6f, 0.0f}));
}

TEST(ControllerPose, TheModelFollowsTheTrackedHand) {
    auto device = std::make_shared<platform::FakeDeviceLayer>();
    device->position_tracked.insert(platform::Controller::RightTouch);
    // Position, then rotation as x, y, z, w, then the tracked flag.
    device->poses[platform::Controller::RightTouch] = {{0.2f, -0.3f, 0.4f}, {0.0f, 0.0f, 0.0f, 1.0f}, true};
    engine::World world;
    engine::Object& model = world.create_object("Right Controller");
    // The component moves the object its controller handle names, which here is the one it sits
    // on.
    model.add_component<OculusVRTracking>(device).controller = model.weak();
    world.run_frames(2, kDt);
    // Only the right hand is tracked, so the shared flag must read false.
    EXPECT_FALSE(OculusVRTracking::leftHanded);
    EXPECT_TRUE(engine::approx_equal(model.transform().local_position(), {0.2f, -0.3f, 0.4f}));
}

TEST(ControllerReturn, ADriftStartsAHalfSecondReturnTowardTheStartPose) {
    auto device = std::make_shared<platform::FakeDeviceLayer>();
    device->connected.insert(platform::Controller::RightTrackedRemote);
    engine::World world;
    engine::Object& home = world.create_object("Right Start");
    home.transform().set_position({0.3f, -0.5f, 0.2f});
    engine::Object& model = world.create_object("Controller");
    ControllerRotator& rotator = model.add_component<ControllerRotator>(device);
    rotator.right_hand_start_position = home.weak();
    // The first frame picks the hand from the connected remote and puts the model at that hand's
    // start position.
    world.run_frame(kDt);
    EXPECT_TRUE(rotator.is_right_hand);
    EXPECT_TRUE(engine::approx_equal(model.transform().position(), home.transform().position()));

    model.transform().set_position({0.3f, -0.5f, 0.4f});  // 0.04 squared: within the slack
    world.run_frames(3, kDt);
    EXPECT_FALSE(rotator.lerp);
    model.transform().set_position({0.3f, -0.5f, 1.2f});  // 1.0 squared
    // The same frame that notices the drift also takes the first step back, so the distance is
    // already under 1.
    world.run_frame(kDt);
    EXPECT_TRUE(rotator.lerp);
    const float after_one = (model.transform().position() - home.transform().position()).magnitude();
    EXPECT_LT(after_one, 1.0f);
    world.run_for(0.5f, kDt);
    EXPECT_FALSE(rotator.lerp);
    // No timer may be left pending, or it could act on a later return.
    EXPECT_FALSE(rotator.is_invoking_any());
}

// ---- Device clicks as mouse buttons ----

TEST(DeviceBridge, TheActiveControllersTriggerAndTouchpadAreMouseButtonsForOneFrame) {
    auto device = std::make_shared<platform::FakeDeviceLayer>();
    engine::World world;
    input::install_device_bridge(world, device);
    world.run_frame(kDt);
    // The bridge polls the device once for each frame run.
    EXPECT_EQ(device->polls, 1);
    device->set_held(platform::Controller::RightTouch, platform::ControllerButton::Trigger, true);
    world.run_frame(kDt);
    EXPECT_FALSE(world.input().mouse_button(engine::MouseButton::Left));  // no active controller
    // The trigger has been held since before this point. Once its controller is active the hold
    // counts as a new press, so the mouse button goes down in this frame.
    device->active = platform::Controller::RightTouch;
    world.run_frame(kDt);
    EXPECT_TRUE(world.input().mouse_button_down(engine::MouseButton::Left));
    world.run_frame(kDt);
    EXPECT_FALSE(world.input().mouse_button_down(engine::MouseButton::Left));
    EXPECT_TRUE(world.input().mouse_button(engine::MouseButton::Left));
    // Both changes fall between the same two frames, so the left button's release and the right
    // button's press must show up together.
    device->set_held(platform::Controller::RightTouch, platform::ControllerButton::Trigger, false);
    device->set_held(platform::Controller::RightTouch, platform::ControllerButton::Touchpad, true);
    world.run_frame(kDt);
    EXPECT_TRUE(world.input().mouse_button_up(engine::MouseButton::Left));
    EXPECT_TRUE(world.input().mouse_button_down(engine::MouseButton::Right));
}

// ---- Holders ----

TEST(CameraHolders, TheFirstRigHolderSurvivesAndTheNewestCameraInsTakesTheField) {
    engine::World world;
    world.register_scene(1, [](engine::World& w) {
        w.create_object("Rig").add_component<CameraSinglton>();
        w.create_object("Cam").add_component<CameraIns>();
    });
    ASSERT_TRUE(world.load_scene_now(1).ok());
    // Handles, not addresses: a new component may be allocated where a
    // destroyed one was.
    engine::Weak<CameraSinglton> first = CameraSinglton::ins;
    // Copies of the static handles, kept because the second load may point the fields at other
    // components.
    engine::Weak<CameraIns> first_ins = CameraIns::ins;
    ASSERT_TRUE(first.alive());
    ASSERT_TRUE(first_ins.alive());
    // This load does not take effect at once as load_scene_now does; the frames below carry it
    // out.
    ASSERT_TRUE(world.load_scene(1).ok());
    world.run_frames(2, kDt);
    ASSERT_TRUE(first.alive());
    EXPECT_EQ(CameraSinglton::ins.get(), first.get());
    // The reload builds a second holder, which has to give way: the first one is kept and the
    // field still names it.
    EXPECT_EQ(world.find_components<CameraSinglton>().size(), 1u);
    ASSERT_NE(CameraIns::ins.get(), nullptr);
    // The opposite rule from the rig holder: the old component goes with its scene and the field
    // names the one from the reload.
    EXPECT_FALSE(first_ins.alive());
}

}  // namespace
