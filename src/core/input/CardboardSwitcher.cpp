// View modes, the VR device and the loads between lobby and player.
#include "core/input/CardboardSwitcher.h"

#include "base/log.h"
#include "core/input/CameraManager.h"
#include "core/input/input_seams.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/singleton.h"
#include "engine/world.h"

// Carries the viewer's mode from the lobby into the player and back. A choice sets view_mode,
// starts a device routine and schedules the scene load; once the player scene reports that it has
// loaded, on_scene_loaded reads view_mode again and schedules the matching camera call, which
// reaches the rig through CameraManager::ins. The mode must therefore be set before the load ends.
// Device changes run as routines, and a new one stops whichever is still waiting.
engine::Weak<CardboardSwitcher> CardboardSwitcher::ins;

namespace {
constexpr int kLobbyScene = 0;
constexpr int kPlayerScene = 1;
}  // namespace

CardboardSwitcher::CardboardSwitcher(ViewModeServices services) : services_(std::move(services)) {}

// Delayed calls name their method by string, so each name passed to invoke has to match an entry
// here exactly.
void CardboardSwitcher::register_methods(engine::MethodTable& table) {
    table.add("Cardboard", &CardboardSwitcher::Cardboard);
    table.add("Panorama", &CardboardSwitcher::Panorama);
    table.add("GO_TO_VR", &CardboardSwitcher::GO_TO_VR);
    table.add("GO_TO_LANDSCAPE", &CardboardSwitcher::GO_TO_LANDSCAPE);
    table.add("Start_Loading_Scene_1", &CardboardSwitcher::Start_Loading_Scene_1);
    table.add("Enter_Player_Windows", &CardboardSwitcher::Enter_Player_Windows);
    table.add("Load_Windows_Scene", &CardboardSwitcher::Load_Windows_Scene);
    table.add("Load_Main_Menu", &CardboardSwitcher::Load_Main_Menu);
    table.add("VR_On", &CardboardSwitcher::VR_On);
    table.add("VR_Off", &CardboardSwitcher::VR_Off);
    table.add("Init_VR", &CardboardSwitcher::Init_VR);
    table.add("Init_Panorama", &CardboardSwitcher::Init_Panorama);
    table.add("Set_Portrait_Orientation", &CardboardSwitcher::Set_Portrait_Orientation);
    table.add("Set_Landscape_Orientation", &CardboardSwitcher::Set_Landscape_Orientation);
    table.add("Set_Automatic_Orientation", &CardboardSwitcher::Set_Automatic_Orientation);
}

const engine::MethodTable& CardboardSwitcher::methods() const { return engine::methods_of<CardboardSwitcher>(); }

void CardboardSwitcher::awake() {
    // A later instance stops here, before it can turn the screen or start a device routine of its
    // own.
    if (!engine::claim_first(ins, *this)) return;
    object().keep_across_loads();
    Set_Portrait_Orientation();
    if (panorama_at_start) VR_Off();
}

void CardboardSwitcher::on_enable() { subscribe_scene_loaded(); }
void CardboardSwitcher::on_disable() { unsubscribe_scene_loaded(); }

void CardboardSwitcher::set_orientation(platform::Orientation orientation) {
    if (services_.orientation) services_.orientation->set_orientation(orientation);
}

void CardboardSwitcher::Set_Portrait_Orientation() { set_orientation(platform::Orientation::Portrait); }
void CardboardSwitcher::Set_Landscape_Orientation() { set_orientation(platform::Orientation::LandscapeLeft); }
void CardboardSwitcher::Set_Automatic_Orientation() { set_orientation(platform::Orientation::AutoRotation); }

void CardboardSwitcher::VR_On() {
    if (services_.device) services_.device->set_vr_enabled(true);
    // A LoadDevice still waiting for its frame would otherwise resume and undo this call. With
    // VR_Off and then VR_On in one frame, only the "cardboard" routine reaches its second step.
    stop_all_routines();
    start_routine(LoadDevice("cardboard"));
}

void CardboardSwitcher::VR_Off() {
    // Unlike VR_On, nothing changes the enabled flag at once here; the VR layer goes off one frame
    // later, when the routine resumes.
    stop_all_routines();
    start_routine(LoadDevice("None"));
}

engine::Routine CardboardSwitcher::LoadDevice(std::string newDevice) {
    // The layer's answer is not examined: the next step follows regardless.
    if (services_.device) (void)services_.device->load_device_async(newDevice);
    co_await engine::next_frame();
    if (!services_.device) co_return;
    // Any other device name is still requested from the layer but leaves the enabled flag as it
    // was.
    if (newDevice == "cardboard")
        services_.device->set_vr_enabled(true);
    else if (newDevice == "None")
        services_.device->set_vr_enabled(false);
}

void CardboardSwitcher::Cardboard() {
    Set_Automatic_Orientation();
    view_mode = View_Mode::VIRTUAL_REALITY;
}

void CardboardSwitcher::Panorama() {
    Set_Automatic_Orientation();
    view_mode = View_Mode::PANORAMA;
}

void CardboardSwitcher::GO_TO_VR() {
    Cardboard();
    VR_On();
    invoke("Start_Loading_Scene_1", 1.0f);
}

void CardboardSwitcher::GO_TO_LANDSCAPE() {
    Set_Automatic_Orientation();
    view_mode = View_Mode::PANORAMA;
    VR_Off();
    // Comes after the automatic setting above, so the last request wins and the screen ends in
    // landscape-left.
    Set_Landscape_Orientation();
    invoke("Start_Loading_Scene_1", 1.0f);
}

void CardboardSwitcher::Start_Loading_Scene_1() {
    if (services_.add_action) {
        // The GUID travels in the event's third text, after the fixed "ID". Without the callback
        // the event is still recorded, just with no GUID.
        const std::string guid = services_.currently_opened_story_guid ? services_.currently_opened_story_guid() : "";
        services_.add_action("PLAY_STORY", "ID", guid, "", "");
    }
    (void)world().load_scene_async(kPlayerScene);
}

void CardboardSwitcher::Enter_Player_Windows() { invoke("Load_Windows_Scene", 2.0f); }

void CardboardSwitcher::Load_Windows_Scene() { (void)world().load_scene_async(kPlayerScene); }

void CardboardSwitcher::on_scene_loaded(int scene_index) {
    // Every scene but the player is turned to portrait. The player keeps the orientation set when
    // the mode was chosen.
    if (scene_index != kPlayerScene) {
        Set_Portrait_Orientation();
        return;
    }
    // With NONE neither call is scheduled, and the cameras stay as CameraManager::awake left them.
    if (view_mode == View_Mode::VIRTUAL_REALITY)
        invoke("Init_VR", 3.0f);
    else if (view_mode == View_Mode::PANORAMA)
        invoke("Init_Panorama", 3.0f);
}

void CardboardSwitcher::Init_VR() {
    // Looked up when the delayed call fires, not when it was scheduled, so a player scene left
    // within the three seconds leaves no manager to act on and the call ends quietly.
    CameraManager* cameras = CameraManager::ins.get();
    if (cameras == nullptr) return;
    if (engine::Object* vr = cameras->vr_camera.get()) vr->set_active(true);
}

void CardboardSwitcher::Init_Panorama() {
    // The view mode stays PANORAMA: later player scenes of this viewing keep
    // their panorama behaviour (zoom, starting view, H5P).
    CameraManager* cameras = CameraManager::ins.get();
    if (cameras == nullptr) return;
    if (engine::Object* pano = cameras->panorama_camera.get()) {
        // CameraManager::awake switches on only the camera object; its parent is switched on here
        // as well.
        if (engine::Object* parent = pano->parent()) parent->set_active(true);
        pano->set_active(true);
    }
    base::log_debug("PANO ON");
}

void CardboardSwitcher::Load_Main_Menu() {
    // The back action closes the mobile web panel first.
    if (input::close_open_web_panel(world())) return;
    // Reached only when no panel was closed, so leaving with a panel open takes two back actions:
    // the first closes it, the second gets here.
    VR_Off();
    // Clears the last choice, so a player scene loaded without a new one gets no delayed camera
    // call.
    view_mode = View_Mode::NONE;
    Set_Portrait_Orientation();
    (void)world().load_scene_async(kLobbyScene);
}

void CardboardSwitcher::update() {
    // The scene check leaves Escape in the lobby to other components.
    if (world().input().key_down(engine::Key::Escape) && world().active_scene() == kPlayerScene) Load_Main_Menu();
}
