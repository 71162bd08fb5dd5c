// The camera rig choice.
#include "core/input/CameraManager.h"

#include "core/input/CardboardSwitcher.h"
#include "core/input/RotateFolower.h"
#include "engine/quat.h"
#include "engine/singleton.h"

// Chooses between two camera rigs when the scene wakes and records the result in active_camera and
// active_cam_transform. The view mode comes from CardboardSwitcher::ins, so a switcher must
// already hold the chosen mode by then. start relies on awake having filled active_camera and
// passes that camera's object on to the rotation follower.
engine::Weak<CameraManager> CameraManager::ins;

void CameraManager::awake() {
    engine::claim_newest(ins, *this);
    const CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
    if (switcher && switcher->view_mode == View_Mode::VIRTUAL_REALITY) {
        if (engine::Object* events = pano_event_system.get()) events->set_active(false);
        active_camera = vr_cam;
        active_cam_transform = vr_camera;
        if (engine::Object* vr = vr_camera.get()) {
            vr->set_active(true);
            vr->transform().set_rotation(engine::Quat::euler(0.0f, -180.0f, 0.0f));
        }
        return;
    }
    active_camera = pano_cam;
    if (engine::Object* pano = panorama_camera.get()) pano->set_active(true);
    if (engine::Camera* camera = pano_cam.get()) {
        engine::Object& object = camera->object();
        // Taken from pano_cam's own object, not from panorama_camera, so without pano_cam the
        // transform stays unset even though the rig is switched on.
        active_cam_transform = object.weak();
        object.transform().set_local_rotation(engine::Quat::identity());
        if (engine::Object* parent = object.parent()) parent->transform().set_local_rotation(engine::Quat::identity());
    }
}

void CameraManager::start() {
    RotateFolower* follower = rotate_folower.get();
    engine::Camera* camera = active_camera.get();
    if (follower == nullptr || camera == nullptr) return;
    const std::string& name = camera->object().name();
    // A camera object with another name leaves the follower's origin as it was, so renaming either
    // object cuts this link.
    if (name == "VR Camera" || name == "PanoramaCamera") follower->obj_origin_rotation = camera->object().weak();
}
