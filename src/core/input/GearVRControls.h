// GearVRControls: the headset's back paths. Holding the right Touch
// controller's Button One, or the active controller's Back button in the
// player, re-arms "Go_To_Main_Menu" 0.5 s out every frame, so the lobby loads
// 0.5 s after the button is let go. Escape released in the lobby quits the
// app where the app shell does not answer it itself (To_Lobby, the quit
// panel: input::lobby_escape_owned). Only while a device check
// (Oculus_Check::ins) exists.
//
// One back press, one owner: in the player, Escape belongs to the view
// switcher (CardboardSwitcher::Load_Main_Menu, which closes an open web panel
// first), so this component leaves it alone while a switcher lives and only
// schedules the lobby itself in a player without one. A controller back press
// while the web panel is open closes the panel and nothing more until the
// buttons are let go.
#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"

class GearVRControls : public engine::Component {
public:
    // The newest instance.
    static engine::Weak<GearVRControls> ins;

    explicit GearVRControls(std::shared_ptr<platform::DeviceLayer> device = nullptr);

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // Loads the lobby scene (0) asynchronously.
    void Go_To_Main_Menu();

protected:
    void awake() override;
    void update() override;

private:
    // The 0.5 s schedule, re-armed.
    void schedule_lobby();
    // A controller back button is held: closes an open web panel once per
    // press, otherwise re-arms the schedule.
    void controller_back_held();

    std::shared_ptr<platform::DeviceLayer> device_;
    bool closed_panel_this_press_ = false;
};
