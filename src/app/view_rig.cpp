// The scenes' cameras, the two player rigs and the headset rig.
#include "app/view_rig.h"

#include "core/input/CardboardSwitcher.h"
#include "core/input/ControllerRotator.h"
#include "core/input/GeneralSettings.h"
#include "core/input/GyroCam.h"
#include "core/input/head_tracking.h"
#include "core/input/OculusVRTracking.h"
#include "core/input/PanoCam.h"
#include "core/input/gaze_pointer_switch.h"
#include "core/input/reticle_prefab.h"
#include "engine/camera.h"

namespace app {

// Builds the camera objects for the scenes and hands them back as structs of references, so
// callers can wire them further without looking them up by name. The builders create objects
// parent first, add the components, then store weak handles in the components that must find each
// other later. The headset rig has to exist before the device check can be wired, because the
// wiring copies handles out of the finished HeadsetRig. The player builder also reads the current
// view mode through CardboardSwitcher's `ins`, so that mode must be settled before the rigs are
// built.
ViewRig build_view_rig(engine::World& world) {
    engine::Object& camera = world.create_object("Main Camera");
    camera.set_tag("MainCamera");
    // One flat view: cameras whose eye is Both are the per-eye (VR) ones.
    camera.add_component<engine::Camera>().target_eye = engine::TargetEye::None;
    ReticleAndFillbar& reticle = input::build_reticle(world, &camera);
    return ViewRig{camera, reticle};
}

namespace {

// Returns the model and passes its ray back through `ray`, which is written without a null check,
// so callers must supply a valid address. The tracking component gets the model itself as its
// `controller`, so it is the model that follows the pose, and the pointer is carried along as its
// child.
engine::Object& controller_model(engine::World& world, engine::Object& anchor, const char* name,
                                 const std::shared_ptr<platform::DeviceLayer>& device, OculusController** ray) {
    engine::Object& model = world.create_object(name, &anchor);
    model.add_component<OculusVRTracking>(device).controller = model.weak();
    engine::Object& pointer = world.create_object("LaserPointer", &model);
    *ray = &pointer.add_component<OculusController>();
    model.set_active(false);
    return model;
}

}  // namespace

HeadsetRig build_headset_rig(engine::World& world, const std::shared_ptr<platform::DeviceLayer>& device) {
    engine::Object& rig = world.create_object("OCULUS CAM");
    engine::Object& tracking = world.create_object("TrackingSpace", &rig);
    world.create_object("LeftEyeAnchor", &tracking);
    engine::Object& head = world.create_object("CenterEyeAnchor", &tracking);
    head.add_component<engine::Camera>().target_eye = engine::TargetEye::Both;
    head.add_component<input::HeadTracking>(device);
    engine::Object& left_hand = world.create_object("LeftHandAnchor", &tracking);
    engine::Object& right_hand = world.create_object("RightHandAnchor", &tracking);
    // Both pointers are filled by controller_model below; the right one is dereferenced in the
    // return, so that call has to come first.
    OculusController* left_ray = nullptr;
    OculusController* right_ray = nullptr;
    engine::Object& left = controller_model(world, left_hand, "Left Controller", device, &left_ray);
    engine::Object& right = controller_model(world, right_hand, "Right Controller", device, &right_ray);
    rig.set_active(false);

    // A root object of its own, not a child of the rig, so switching the rig off above does not
    // switch this holder off.
    engine::Object& holder = world.create_object("OculusControllers");
    OculusControllers& controllers = holder.add_component<OculusControllers>();
    engine::Object& go = world.create_object("Oculus Go Controller", &holder);
    engine::Object& quest = world.create_object("Oculus Quest Controller", &holder);
    // The standalone headsets' controller models ease back to their hand's
    // start pose when they drift from it.
    for (engine::Object* model : {&go, &quest}) {
        ControllerRotator& back = model->add_component<ControllerRotator>(device);
        back.right_hand_start_position = right_hand.weak();
        back.left_hand_start_position = left_hand.weak();
    }
    go.set_active(false);
    quest.set_active(false);
    controllers.oculus_go_ctr = go.weak();
    controllers.oculus_quest_ctr = quest.weak();
    return HeadsetRig{rig, left, right, *right_ray, controllers};
}

// The check receives weak handles only, so it does not keep the rig or the reticle alive. The
// reticle's object fills two roles here, `reticle_canvas` and `gaze_reticle`: a change to one is a
// change to the other.
void wire_device_check(Oculus_Check& check, const HeadsetRig& headset, ReticleAndFillbar& reticle) {
    check.oculus_go_cam = headset.oculus_cam.weak();
    check.left_ctr = headset.left_ctr.weak();
    check.right_ctr = headset.right_ctr.weak();
    check.oculus_controllers = engine::Weak<OculusControllers>(headset.controllers);
    check.reticle_canvas = reticle.object().weak();
    check.gaze_reticle = reticle.object().weak();
}

void add_gaze_pointer(engine::World& world, const std::shared_ptr<platform::DeviceLayer>& device,
                      Oculus_Check* check) {
    engine::Object& pointer = world.create_object("GvrPointerPhysicsRaycaster");
    auto& gaze = pointer.add_component<input::GazePointerSwitch>(device);
    // The pointer object is created either way; a null `check` only means that nobody is given the
    // handle.
    if (check) check->gppr = engine::Weak<engine::Component>(&gaze);
}

// Without a device only the settings decide, and without settings no headset flag counts as set,
// so two nulls give true. For example, platform kind Other with an empty product name but
// `oculusQuest` set gives false.
bool desktop_player(const platform::DeviceLayer* device) {
    if (device != nullptr) {
        if (device->platform_kind() != platform::PlatformKind::Other) return false;
        if (!device->headset_product_name().empty()) return false;
    }
    const GeneralSettings* settings = GeneralSettings::_instance.get();
    return settings == nullptr || (!settings->gearVr && !settings->oculusGo && !settings->oculusQuest);
}

PlayerRigs build_player_rigs(engine::World& world, const std::shared_ptr<platform::DeviceLayer>& device) {
    // The VR rig: its camera is drawn once per eye, turned by the head pose.
    engine::Object& gear_vr_cam = world.create_object("GEAR VR CAM");
    engine::Object& vr_camera = world.create_object("VR Camera", &gear_vr_cam);
    vr_camera.set_tag("MainCamera");
    engine::Camera& vr_cam = vr_camera.add_component<engine::Camera>();
    vr_cam.target_eye = engine::TargetEye::Both;
    vr_camera.add_component<input::HeadTracking>(device);
    vr_camera.set_active(false);

    // The panorama rig: one view; the rig turns the yaw and the camera the pitch.
    engine::Object& panorama_rig = world.create_object("PanoramaRig");
    engine::Object& panorama_camera = world.create_object("PanoramaCamera", &panorama_rig);
    panorama_camera.set_tag("MainCamera");
    engine::Camera& pano_cam = panorama_camera.add_component<engine::Camera>();
    pano_cam.target_eye = engine::TargetEye::None;
    // The gyroscope component sits on the camera itself, while the drag component sits on the rig
    // and splits the turn between two objects. A null device takes the drag branch.
    if (device && device->has_gyroscope()) {
        panorama_camera.add_component<GyroCam>(device);
    } else {
        PanoCam& drag = panorama_rig.add_component<PanoCam>();
        drag.x_object = panorama_rig.weak();
        drag.y_object = panorama_camera.weak();
    }
    panorama_camera.set_active(false);

    // The reticle hangs in front of the camera the current mode will use.
    const CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
    // With no switcher the reticle goes under the panorama camera. The parent is picked once, at
    // build time, while both cameras are still inactive.
    const bool vr = switcher != nullptr && switcher->view_mode == View_Mode::VIRTUAL_REALITY;
    ReticleAndFillbar& reticle = input::build_reticle(world, vr ? &vr_camera : &panorama_camera);

    engine::Object& follower_object = world.create_object("Panel Follower");
    RotateFolower& follower = follower_object.add_component<RotateFolower>();
    // The follower turns the object it sits on.
    follower.obj_to_rotate = follower_object.weak();

    CameraManager& cameras = world.create_object("CameraManager").add_component<CameraManager>();
    cameras.panorama_camera = panorama_camera.weak();
    cameras.vr_camera = vr_camera.weak();
    cameras.vr_cam = engine::Weak<engine::Camera>(vr_cam);
    cameras.pano_cam = engine::Weak<engine::Camera>(pano_cam);
    // The same object as `vr_camera` above, so the two handles must be changed together.
    cameras.vr_cam_child = vr_camera.weak();
    cameras.rotate_folower = engine::Weak<RotateFolower>(follower);
    return PlayerRigs{gear_vr_cam, panorama_rig, reticle, cameras, follower};
}

}  // namespace app
