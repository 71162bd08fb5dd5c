// Device detection and the set-ups it switches on.
#include "core/input/Oculus_Check.h"

#include <string>

#include "base/log.h"
#include "core/input/GeneralSettings.h"
#include "core/input/RotateFolower.h"
#include "core/input/device_holders.h"
#include "engine/singleton.h"

engine::Weak<Oculus_Check> Oculus_Check::ins;
bool Oculus_Check::leftHanded = false;

namespace {

// Resolves the weak reference at the moment of use, so the set-ups can name objects that are unset
// or already destroyed; those are skipped.
void set_active(const engine::Weak<engine::Object>& object, bool active) {
    if (engine::Object* o = object.get()) o->set_active(active);
}

void enable(const engine::Weak<engine::Component>& component, bool enabled) {
    if (engine::Component* c = component.get()) c->set_enabled(enabled);
}

}  // namespace

Oculus_Check::Oculus_Check(std::shared_ptr<platform::DeviceLayer> device) : device_(std::move(device)) {}

void Oculus_Check::register_methods(engine::MethodTable& table) {
    // The name must match the string start() passes to invoke, which finds the method by it.
    table.add("Setup_Controller", &Oculus_Check::Setup_Controller);
}

const engine::MethodTable& Oculus_Check::methods() const { return engine::methods_of<Oculus_Check>(); }

bool Oculus_Check::Is_Oculus_Go_Name(std::string_view product_name) { return product_name == "Oculus Go"; }

bool Oculus_Check::Is_Quest_Name(std::string_view product_name) {
    // The search is case-sensitive and takes a match anywhere in the name: "Quest 2" passes,
    // "QUEST" does not.
    return product_name.find("quest") != std::string_view::npos || product_name.find("Quest") != std::string_view::npos;
}

bool Oculus_Check::Is_Standalone_Name(std::string_view product_name) {
    return Is_Oculus_Go_Name(product_name) || Is_Quest_Name(product_name);
}

std::string Oculus_Check::product_name() const { return device_ ? device_->headset_product_name() : std::string(); }

void Oculus_Check::standalone_setup() {
    // Besides being activated here, active_cam is kept for set_follower_origin, which looks up the
    // follower's origin among this rig's children.
    active_cam = oculus_go_cam;
    set_active(active_cam, true);
    enable(ovr_gaze_pointer, true);
    set_active(reticle_canvas, false);
    set_active(ovr_game_pointer, false);
    set_active(gvr_reticle_pointer, false);
    enable(gppr, false);
    is_oculus_go = true;
}

void Oculus_Check::gear_vr_setup() {
    is_gearVR = true;
    active_cam = oculus_gv_cam;
    set_active(active_cam, true);
}

void Oculus_Check::choose_hand() {
    // Reads the tracking state once, so the hand stays as chosen even if the other controller is
    // tracked later. Only the chosen model is activated; the other one is left as it was.
    leftHanded = device_ && device_->controller_position_tracked(platform::Controller::LeftTouch);
    const engine::Weak<engine::Object>& model = leftHanded ? left_ctr : right_ctr;
    set_active(model, true);
    active_controller = model;
}

void Oculus_Check::set_follower_origin() {
    RotateFolower* follower = rotate_folower.get();
    engine::Object* rig = active_cam.get();
    if (follower == nullptr || rig == nullptr) return;
    // A rig without the expected children leaves the follower's origin as it was.
    engine::Object* first = rig->child(0);
    // The two rigs nest differently: here the origin is the rig's first child, while for "OCULUS
    // CAM" it is the second child of that first child. The rig is recognised by object name, so
    // renaming one in the scene leaves the origin unset by this method.
    if (rig->name() == "GEAR VR CAM") {
        if (first) follower->obj_origin_rotation = first->weak();
    } else if (rig->name() == "OCULUS CAM") {
        if (engine::Object* head = first ? first->child(1) : nullptr) follower->obj_origin_rotation = head->weak();
    }
}

void Oculus_Check::awake() {
    if (!general_settings) general_settings = GeneralSettings::_instance;
    engine::claim_newest(ins, *this);

    const platform::PlatformKind platform = device_ ? device_->platform_kind() : platform::PlatformKind::Other;
    GeneralSettings* settings = general_settings.get();
    // This writes to the shared settings and must come before the editorDebug test below, because
    // that is how a desktop run reaches the gearVr and oculusGo flags.
    if (platform != platform::PlatformKind::Android && platform != platform::PlatformKind::IOS && settings)
        settings->editorDebug = true;

    if (platform == platform::PlatformKind::Android) {
        if (Is_Standalone_Name(product_name())) {
            standalone_setup();
            choose_hand();
        } else {
            gear_vr_setup();
        }
    }

    // gearVr wins when both flags are set. The block is not limited to desktops: with editorDebug
    // already on, an Android run enters it after detection, and the rig chosen here replaces
    // active_cam.
    if (settings && settings->editorDebug) {
        if (settings->gearVr) {
            gear_vr_setup();
        } else if (settings->oculusGo) {
            standalone_setup();
            // An imitated headset skips choose_hand, so leftHanded and active_controller keep
            // their values and the Go model is activated directly.
            if (OculusControllers* controllers = OculusControllers::ins.get())
                set_active(controllers->oculus_go_ctr, true);
        }
    }

    // Runs after the set-ups because standalone_setup switches the reticle canvas off; with
    // use_gaze set, it is switched on again here.
    if (use_gaze) {
        set_active(reticle_canvas, true);
        set_active(gaze_reticle, true);
    } else {
        set_active(touch_reticle, true);
    }
    // Comes last since it reads the active_cam chosen above; with no rig chosen it returns without
    // touching the follower.
    set_follower_origin();
}

void Oculus_Check::start() {
    if (device_ && device_->has_display()) {
        device_->set_display_frequency(kDisplayFrequency);
        device_->set_foveation_level(kFoveationLevel);
    }
    invoke("Setup_Controller", 0.5f);
}

void Oculus_Check::Setup_Controller() {
    OculusControllers* controllers = oculus_controllers.get();
    if (controllers == nullptr) return;
    const std::string name = product_name();
    if (Is_Quest_Name(name))
        set_active(controllers->oculus_quest_ctr, true);
    else if (Is_Oculus_Go_Name(name))
        set_active(controllers->oculus_go_ctr, true);
    else
        set_active(controllers->oculus_quest_ctr, true);
}

bool Oculus_Check::gaze_mode_on() {
    const Oculus_Check* check = ins.get();
    return check == nullptr || check->use_gaze;
}

bool Oculus_Check::standalone_headset() {
    const Oculus_Check* check = ins.get();
    return check != nullptr && check->is_oculus_go;
}
