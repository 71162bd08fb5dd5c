// Oculus_Check: decides at start-up which device this scene runs on - a
// standalone headset (Oculus Go or Quest, pointing with a hand controller), a
// Gear VR or phone, or a desktop run imitating one through GeneralSettings -
// switches on the matching camera rig, pointer and reticle, and publishes the
// answer the gaze handlers and others read. It also tunes the headset display
// and, 0.5 s after start, activates the controller model that fits the
// product name. Without a device layer it behaves as a desktop with no
// headset: no product name, no display.
#pragma once

#include <memory>
#include <string_view>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"

class GeneralSettings;
class OculusControllers;
class RotateFolower;

class Oculus_Check : public engine::Component {
public:
    // The scene's device check; the newest instance takes it.
    static engine::Weak<Oculus_Check> ins;
    // The controller is held in the left hand (the left Touch controller's
    // position is tracked); set by the standalone set-up on a headset.
    static bool leftHanded;

    // Refresh rate and fixed-foveation level a headset display is set to:
    // 72 Hz, and the low level on the scale 0 (off) to 3 (high).
    static constexpr float kDisplayFrequency = 72.0f;
    static constexpr int kFoveationLevel = 1;

    explicit Oculus_Check(std::shared_ptr<platform::DeviceLayer> device = nullptr);

    // ---- Set on the component (absent ones are skipped) ----
    engine::Weak<engine::Object> oculus_go_cam;        // rig of the standalone headsets, "OCULUS CAM"
    engine::Weak<engine::Object> oculus_gv_cam;        // rig of Gear VR and phones, "GEAR VR CAM"
    engine::Weak<engine::Object> reticle_canvas;       // the gaze reticle's canvas
    engine::Weak<engine::Object> ovr_game_pointer;     // headset layer's pointer, off on standalone headsets
    engine::Weak<engine::Object> gvr_reticle_pointer;  // cardboard layer's reticle pointer, off on standalone headsets
    engine::Weak<engine::Object> touch_reticle;        // shown when gaze selection is off
    engine::Weak<engine::Object> gaze_reticle;         // shown when gaze selection is on
    engine::Weak<engine::Component> gppr;              // cardboard physics raycaster, disabled on standalone headsets
    engine::Weak<engine::Component> ovr_gaze_pointer;  // headset gaze pointer, enabled on standalone headsets
    engine::Weak<GeneralSettings> general_settings;    // taken from GeneralSettings::_instance when unset
    engine::Weak<engine::Object> left_ctr;             // left-hand controller model
    engine::Weak<engine::Object> right_ctr;            // right-hand controller model
    engine::Weak<RotateFolower> rotate_folower;        // the panel follower whose origin is set here
    engine::Weak<OculusControllers> oculus_controllers;  // the Go and Quest controller models

    // ---- The answer ----
    engine::Weak<engine::Object> active_cam;         // the rig chosen; empty on a desktop with no flag set
    engine::Weak<engine::Object> active_controller;  // the controller model in use (its transform)
    // Running on Oculus Go or Quest. A desktop is not, unless it imitates one.
    bool is_oculus_go = false;
    // Running on Gear VR or a phone. A desktop is not, unless it imitates one.
    bool is_gearVR = false;
    // Controls answer gaze fills (set on the component). On by default, as
    // when no Oculus_Check exists at all.
    bool use_gaze = true;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // Activates the controller model that fits the product name: the Quest's
    // for a name containing "quest"/"Quest", the Go's for "Oculus Go", and
    // the Quest's for any other name. Only with `oculus_controllers` set.
    void Setup_Controller();

    // The product-name rules. A standalone headset: exactly "Oculus Go", or
    // a name containing "quest" or "Quest" (those two spellings only).
    static bool Is_Oculus_Go_Name(std::string_view product_name);
    static bool Is_Quest_Name(std::string_view product_name);
    static bool Is_Standalone_Name(std::string_view product_name);

    // Gaze mode as the gaze handlers test it: `use_gaze`, or no live
    // Oculus_Check in the scene.
    static bool gaze_mode_on();
    // A standalone headset: `is_oculus_go` of a live Oculus_Check (false without one).
    static bool standalone_headset();

    const std::shared_ptr<platform::DeviceLayer>& device() const { return device_; }

protected:
    void awake() override;
    void start() override;

private:
    void standalone_setup();
    void gear_vr_setup();
    void choose_hand();
    void set_follower_origin();
    std::string product_name() const;

    std::shared_ptr<platform::DeviceLayer> device_;
};
