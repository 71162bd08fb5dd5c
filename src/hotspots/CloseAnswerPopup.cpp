// Closing a question's result pop-up, and the scene its answer chose.
#include "hotspots/CloseAnswerPopup.h"

#include "core/input/GazeProtocol.h"
#include "engine/object.h"
#include "hotspots/AnswerToggle.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/QuestionHotspotControls.h"

// Hides the result pop-up, closes the question through its hotspot's interaction and may then load
// a scene. The gaze pointer reaches the same Close through a callback placed on the reticle.
void CloseAnswerPopup::register_methods(engine::MethodTable& table) {
    table.add("Close", &CloseAnswerPopup::Close);
    table.add("On_Hovering", &CloseAnswerPopup::On_Hovering);
}

void CloseAnswerPopup::Close() {
    if (engine::Object* popup = answer_popup.get()) popup->set_active(false);
    QuestionHotspotControls* question = qhc.get();
    Generic_Hotspot* hs = question ? question->generic_hotspot.get() : nullptr;
    if (!hs) return;
    if (Hotspot_Func_And_Interaction* interaction = hs->hotspot_func_and_interaction.get()) interaction->Close_Popup();
    // The load comes after the question is closed. A question whose required is "1" loads nothing
    // from here even when next_scene_id is set, and both kNoScene and 0 mean that no scene was
    // chosen.
    if (next_scene_id != kNoScene && next_scene_id != 0 && question->required != "1")
        hs->svc().player.load_next_scene(next_scene_id);
}

void CloseAnswerPopup::On_Hovering() {
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &CloseAnswerPopup::Close));
}

void CloseAnswerPopup::on_gaze_enter() { On_Hovering(); }

void CloseAnswerPopup::on_gaze_exit() { gaze::leave(); }
