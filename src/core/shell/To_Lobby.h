// To_Lobby: leaves the player for the lobby 0.5 s after the back key, the
// controller's Back button or its gaze button; Escape in the lobby quits,
// sending the story's pending analytics first as the desktop's quit does
// (AnalyticsQuit).
// One back press, one owner: in the player, Escape belongs to the view
// switcher while one lives (it closes an open web panel first), and the
// controller's Back to GearVRControls while a device check lives, so this
// component takes those paths only where their owner is missing; in the
// lobby, a quit panel (QuitOculus) is what Escape opens where there is one,
// and then this component quits nothing. A press that left the player is
// not seen again in the lobby (the engine lets held keys go at a scene
// load). One instance per scene: a second removes its own object.
#pragma once

#include <memory>

#include "core/input/input_seams.h"
#include "core/shell/AnalyticsQuit.h"
#include "engine/component.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"

class To_Lobby : public engine::Component, public input::LobbyEscapeOwner {
public:
    static engine::Weak<To_Lobby> ins;

    explicit To_Lobby(std::shared_ptr<platform::DeviceLayer> device = nullptr, QuitServices quit = {});

    bool use_gaze = false;  // the gaze button is active (the view mode is VIRTUAL_REALITY)

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    void Go_To_Lobby();      // "Go_To_Main_Menu" 0.5 s from now, re-armed
    void Go_To_Main_Menu();  // the lobby scene (0), view mode and VR device as they are
    void On_Hovering();
    void Off_Hovering();
    // The lobby's quit: the analytics upload first when there is a story and
    // a connection, then the app quits (after the upload, or its time-out).
    void Quit_App();
    void Upload_Timed_Out();

    bool quitting() const { return quit_.quitting(); }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void on_mouse_up_as_button() override { Go_To_Lobby(); }

private:
    std::shared_ptr<platform::DeviceLayer> device_;
    AnalyticsQuit quit_;
};
