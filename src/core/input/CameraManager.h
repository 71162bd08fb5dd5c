// CameraManager: in each player scene, switches on the camera rig that fits
// the view mode - the VR rig (its camera renders once per eye) in
// VIRTUAL_REALITY, the panorama rig otherwise, also without a switcher - and
// publishes the camera in use for the hotspots and the panel follower.
#pragma once

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"

class RotateFolower;

class CameraManager : public engine::Component {
public:
    // The newest instance.
    static engine::Weak<CameraManager> ins;

    // ---- Set on the component ----
    engine::Weak<engine::Object> panorama_camera;    // the panorama rig's camera object
    engine::Weak<engine::Object> vr_camera;          // the VR rig's camera object
    engine::Weak<engine::Camera> vr_cam;
    engine::Weak<engine::Camera> pano_cam;
    engine::Weak<engine::Object> vr_cam_child;       // the VR camera's transform (read by the hotspots)
    engine::Weak<engine::Object> pano_event_system;  // the panorama rig's pointer-event source, off in VR
    engine::Weak<RotateFolower> rotate_folower;      // gets the active camera as its origin

    // ---- Set at creation ----
    engine::Weak<engine::Camera> active_camera;
    engine::Weak<engine::Object> active_cam_transform;  // the active camera's object (its transform)

protected:
    void awake() override;
    void start() override;
};
