// CardboardSwitcher: owns the view mode, switches the VR device on and off,
// turns the screen, enters the player (scene 1) when the viewer picks a mode
// in the lobby and leaves it for the lobby (scene 0) on the back key, the
// back buttons and the finish. One instance lives across scene loads (a
// later one removes its object), so its delayed calls survive the loads they
// straddle: "Start_Loading_Scene_1" (1 s), "Load_Windows_Scene" (2 s) and,
// after the player has loaded, "Init_VR" / "Init_Panorama" (3 s).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/input/View_Mode.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"
#include "platform/device/screen_orientation.h"

// What the switcher needs from outside the engine. Absent members are
// skipped: no device layer loads nothing, no orientation turns nothing.
struct ViewModeServices {
    std::shared_ptr<platform::DeviceLayer> device;
    std::shared_ptr<platform::ScreenOrientation> orientation;
    // Records an analytics event (AnalyticsManager::Add_Action's five texts).
    std::function<void(const std::string& action, const std::string& identifier, const std::string& hotspot_id,
                       const std::string& identifier_answer, const std::string& answer)>
        add_action;
    // The GUID of the story whose preview is open
    // (StoryDownloadingManager::currently_opened_story_guid); empty when unset.
    std::function<std::string()> currently_opened_story_guid;
};

class CardboardSwitcher : public engine::Component {
public:
    static engine::Weak<CardboardSwitcher> ins;

    explicit CardboardSwitcher(ViewModeServices services = {});

    View_Mode view_mode = View_Mode::PANORAMA;  // read by the player, the hotspots and the fader
    bool panorama_at_start = false;  // set on the component: switch the VR device off at start-up
    bool gaze_controls = true;       // set on the component: the player's controls answer gaze

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // ---- Choosing a mode (the lobby's view-mode panel) ----
    void Cardboard();        // automatic rotation; VIRTUAL_REALITY
    void Panorama();         // automatic rotation; PANORAMA
    void GO_TO_VR();         // Cardboard, VR on, the player after 1 s
    void GO_TO_LANDSCAPE();  // PANORAMA, VR off, landscape-left, the player after 1 s

    // ---- Entering and leaving the player ----
    void Start_Loading_Scene_1();  // "PLAY_STORY" with the open story's GUID, then scene 1
    void Enter_Player_Windows();   // the desktop build's entry: "Load_Windows_Scene" after 2 s
    void Load_Windows_Scene();     // scene 1, no analytics event
    // Closes an open mobile web panel and stops there; otherwise VR off,
    // NONE, portrait and the lobby scene.
    void Load_Main_Menu();

    // ---- Device and cameras ----
    void VR_On();
    void VR_Off();
    void Init_VR();        // activates the VR camera of CameraManager::ins
    void Init_Panorama();  // activates the panorama camera and its parent

    void Set_Portrait_Orientation();
    void Set_Landscape_Orientation();
    void Set_Automatic_Orientation();

    // Asks the device layer for `newDevice`, waits one frame, then enables
    // the VR layer for "cardboard" or disables it for "None". Stopping the
    // switcher's routines in between cancels the second step.
    engine::Routine LoadDevice(std::string newDevice);

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_scene_loaded(int scene_index) override;
    void update() override;

private:
    void set_orientation(platform::Orientation orientation);

    ViewModeServices services_;
};
