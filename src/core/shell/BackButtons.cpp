// The iOS and panorama back buttons.
#include "core/shell/BackButtons.h"

#include "core/input/CardboardSwitcher.h"
#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/shell/PlatformCheck.h"
#include "engine/object.h"

// Turns a gaze or a named call on a back button into a return to the lobby. A gaze on the iOS
// button places To_Main_Menu as the pending action; that closes the curtain and schedules
// Load_Main_Menu by its registered name. The panorama button has no curtain and switches at once.
IOS_Back_Button::IOS_Back_Button(shell::CloseCurtains close_curtains) : close_curtains_(std::move(close_curtains)) {}

void IOS_Back_Button::register_methods(engine::MethodTable& table) {
    table.add("To_Main_Menu", &IOS_Back_Button::To_Main_Menu);
    table.add("Load_Main_Menu", &IOS_Back_Button::Load_Main_Menu);
    table.add("On_Hovering", &IOS_Back_Button::On_Hovering);
    table.add("Off_Hovering", &IOS_Back_Button::Off_Hovering);
}

const engine::MethodTable& IOS_Back_Button::methods() const { return engine::methods_of<IOS_Back_Button>(); }

void IOS_Back_Button::start() {
    // With either link unset, or before PlatformCheck exists, the button keeps the state the scene
    // gave it.
    if (!ios_go_back_hotspot || !ios_go_back_hotspot_collider || !PlatformCheck::ins) return;
    const bool ios = PlatformCheck::ins->current_platform == Current_Platform::IOS;
    ios_go_back_hotspot->set_enabled(ios);
    ios_go_back_hotspot_collider->set_enabled(ios);
    if (!ios) object().set_active(false);
}

void IOS_Back_Button::On_Hovering() {
    if (!ReticleAndFillbar::ins || !Oculus_Check::gaze_mode_on()) return;
    // SetWhenFree leaves a gaze action that is already pending in place.
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &IOS_Back_Button::To_Main_Menu));
}

void IOS_Back_Button::Off_Hovering() { gaze::leave(); }

void IOS_Back_Button::To_Main_Menu() {
    // An unset hook only skips the curtain; the switch below still follows.
    if (close_curtains_) close_curtains_(false, 0.0f);
    invoke("Load_Main_Menu", 1.0f);
}

void IOS_Back_Button::Load_Main_Menu() {
    // Looked up after the delay, so a switcher that has gone in the meantime gets no call.
    if (CardboardSwitcher* switcher = CardboardSwitcher::ins.get()) switcher->Load_Main_Menu();
}

void PanoramaBackButton::register_methods(engine::MethodTable& table) {
    table.add("To_Main_Menu", &PanoramaBackButton::To_Main_Menu);
}

const engine::MethodTable& PanoramaBackButton::methods() const { return engine::methods_of<PanoramaBackButton>(); }

void PanoramaBackButton::To_Main_Menu() {
    if (CardboardSwitcher* switcher = CardboardSwitcher::ins.get()) switcher->Load_Main_Menu();
}
