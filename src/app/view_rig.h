// The scenes' cameras and rigs. The lobby keeps one main camera with the
// gaze reticle in front of it. The player carries the two view rigs that
// CameraManager chooses between - "GEAR VR CAM" with its "VR Camera" (drawn
// once per eye, turned by the head pose) and the panorama rig with its
// "PanoramaCamera" (one view, turned by mouse and touch drags, or by the
// gyroscope where the device has one) - with the reticle under the camera of
// the current view mode. Both scenes carry the standalone headsets' rig,
// inactive until device detection picks it.
#pragma once

#include <memory>

#include "core/input/CameraManager.h"
#include "core/input/Oculus_Check.h"
#include "core/input/OculusController.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/input/RotateFolower.h"
#include "core/input/device_holders.h"
#include "engine/object.h"
#include "engine/world.h"
#include "platform/device/device_layer.h"

namespace app {

struct ViewRig {
    engine::Object& camera;       // "Main Camera", tagged "MainCamera"
    ReticleAndFillbar& reticle;   // on "Reticle Canvas" under the camera
};

ViewRig build_view_rig(engine::World& world);

// "OCULUS CAM" (inactive) -> "TrackingSpace" -> "LeftEyeAnchor",
// "CenterEyeAnchor" (the head camera), "LeftHandAnchor", "RightHandAnchor";
// each hand anchor holds its controller model (inactive, following the
// controller's pose) with a "LaserPointer" child carrying the controller ray.
// "OculusControllers" holds the Go and Quest controller objects (inactive).
struct HeadsetRig {
    engine::Object& oculus_cam;
    engine::Object& left_ctr;
    engine::Object& right_ctr;
    OculusController& right_ray;
    OculusControllers& controllers;
};

HeadsetRig build_headset_rig(engine::World& world, const std::shared_ptr<platform::DeviceLayer>& device);

// Hands the headset rig (and the reticle) to the scene's device check.
void wire_device_check(Oculus_Check& check, const HeadsetRig& headset, ReticleAndFillbar& reticle);

// The gaze raycaster the device check switches off on standalone headsets
// (`check`, when the scene has one, gets it as its `gppr`): on everywhere
// else, with the right to dwell where its view follows the head, so the
// reticle's fill selects what that view rests on.
void add_gaze_pointer(engine::World& world, const std::shared_ptr<platform::DeviceLayer>& device,
                      Oculus_Check* check);

// The desktop build, as it is set up, has no device check in its player: no
// headset, nothing imitating one (GeneralSettings' flags), no phone. Its
// hover titles then shrink when the mouse leaves them, and the controller's
// (a game pad's) Back goes through To_Lobby.
bool desktop_player(const platform::DeviceLayer* device);

struct PlayerRigs {
    engine::Object& gear_vr_cam;    // "GEAR VR CAM"; its first child is "VR Camera" (inactive)
    engine::Object& panorama_rig;   // "PanoramaRig", the panorama camera's parent and yaw pivot
    ReticleAndFillbar& reticle;
    CameraManager& cameras;
    RotateFolower& follower;        // on "Panel Follower"
};

PlayerRigs build_player_rigs(engine::World& world, const std::shared_ptr<platform::DeviceLayer>& device);

}  // namespace app
