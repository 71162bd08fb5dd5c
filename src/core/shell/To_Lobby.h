// To_Lobby: leaves the player for the lobby 0.5 s after the back key, the
// controller's Back button or its gaze button; Escape in the lobby quits.
// One back press, one owner: in the player, Escape belongs to the view
// switcher while one lives (it closes an open web panel first), and the
// controller's Back to GearVRControls while a device check lives, so this
// component takes those paths only where their owner is missing. One
// instance per scene: a second removes its own object.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"

class To_Lobby : public engine::Component {
public:
    static engine::Weak<To_Lobby> ins;

    explicit To_Lobby(std::shared_ptr<platform::DeviceLayer> device = nullptr);

    bool use_gaze = false;  // the gaze button is active (the view mode is VIRTUAL_REALITY)

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    void Go_To_Lobby();      // "Go_To_Main_Menu" 0.5 s from now, re-armed
    void Go_To_Main_Menu();  // the lobby scene (0), view mode and VR device as they are
    void On_Hovering();
    void Off_Hovering();

protected:
    void awake() override;
    void start() override;
    void update() override;
    void on_mouse_up_as_button() override { Go_To_Lobby(); }

private:
    std::shared_ptr<platform::DeviceLayer> device_;
};
