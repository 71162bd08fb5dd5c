/*
 * Shows progress on a panel and clears it again. Update_Loading_Screen makes the panel visible and
 * writes the value; Turn_Screen_Loading_Off schedules Turn_Off by its registered name, which hides
 * and resets it. LobbyTextureForcer works apart from this, once at awake.
 */
#include "core/shell/LoadingScreen.h"

#include "base/text.h"
#include "engine/object.h"
#include "engine/singleton.h"

engine::Weak<LoadingScreen> LoadingScreen::ins;

void LoadingScreen::register_methods(engine::MethodTable& table) {
    table.add("Turn_Screen_Loading_Off", &LoadingScreen::Turn_Screen_Loading_Off);
    table.add("Turn_Off", &LoadingScreen::Turn_Off);
}

void LoadingScreen::awake() { engine::claim_newest(ins, *this); }

void LoadingScreen::Update_Loading_Screen(float value) {
    // Each linked part may be missing without stopping the others from being updated.
    if (screen && !screen->active_self()) screen->set_active(true);
    if (process_value) process_value->text = "loading... " + base::format_float(value) + "%";
    if (fill_bar) fill_bar->set_fill_amount(value);
}

void LoadingScreen::Turn_Screen_Loading_Off() { invoke("Turn_Off", kTurnOffDelaySeconds); }

void LoadingScreen::Turn_Off() {
    if (screen) screen->set_active(false);
    if (process_value) process_value->text = "loading... 0%";
    if (fill_bar) fill_bar->set_fill_amount(0.0f);
}

void LobbyTextureForcer::awake() {
    if (material) material->main_texture = lobby_texture;
}
