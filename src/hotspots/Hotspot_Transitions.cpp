// Scene transitions of a hotspot: the gated move of TRANSITION, the ungated
// one of AUTO_TRANSITION, their shared fade or zoom and the requirements
// panel shown while the scene's required hotspots are unmet.
#include "base/log.h"
#include "base/text.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/story/ScenesManager.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/Requirements.h"

namespace {

constexpr float kEffectDelay = 1.0f;       // a fade or zoom runs this long before the load
constexpr float kPlainDelay = 0.2f;        // a plain transition's pause
constexpr float kInteractionDelay = 4.0f;  // the reticle rests while the scene changes

// Ids 0 and 999 both mean there is no scene to go to, so id 7 is loaded while 0 and 999 start
// neither an effect nor a load.
bool no_target(int id) { return id == 0 || id == 999; }

// When no Requirements object is alive the gate counts as met, so its absence does not block a
// transition.
bool all_met() {
    Requirements* gate = Requirements::ins.get();
    return !gate || gate->All_Requierements_Met();
}

void interaction_delay() {
    if (ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get()) reticle->Start_Interaction_Delay(kInteractionDelay);
}

}  // namespace

// Starts the visual half and leaves the load to second_half, the name of a method that invoke runs
// after the delay: 1 second for a zoom or fade, 0.2 for the other types. generic_hotspot is
// dereferenced unchecked, so callers must have tested it first.
void Hotspot_Func_And_Interaction::transition_effect(const char* second_half) {
    Generic_Hotspot& hs = *generic_hotspot;
    if (ScenesManager* session = ScenesManager::ins.get())
        session->current_hotspot_transition_type = hs.hotspot_transition_type;
    float delay = kPlainDelay;
    switch (hs.hotspot_transition_type) {
        case Hotspot_Transition_Type::ZOOM_IN_AND_OUT:
            hs.svc().fader.zoom_in();
            delay = kEffectDelay;
            break;
        case Hotspot_Transition_Type::FADE_TO_BLACK:
            hs.svc().fader.close_curtains(false, 0.0f);
            delay = kEffectDelay;
            break;
        default:
            break;
    }
    invoke(second_half, delay);
}

void Hotspot_Func_And_Interaction::Load_Next_Media() {
    Generic_Hotspot* hs_ptr = generic_hotspot.get();
    if (!hs_ptr || loading_media) return;
    Generic_Hotspot& hs = *hs_ptr;
    const bool met = all_met();
    // Only the parsed member counts: "true" elsewhere in the text (another
    // member, a title) does not open the gate.
    const bool override_gate = hs.a_data && hs.a_data->override_requirements == std::string("true");
    if (!no_target(hs.next_media_id) && (met || override_gate)) {
        loading_media = true;
        transition_effect("Load_next_Media_Invoked");
        hs.svc().shell.add_action("LOAD_SCENE", "ID", base::format_int(hs.next_media_id));
        interaction_delay();
        return;
    }
    if (met) return;
    loading_media = false;
    engine::Object* panel = hs.required_panel.get();
    if (!panel) {
        base::log_warning("hotspot " + name() + " has no requirements panel");
        return;
    }
    panel->set_active(true);
    // Straight in front of the viewer, at the distance this hotspot stands
    // and at its pop-ups' scale: the scene's sphere lies at 100 units here,
    // so a panel placed that far out would stand behind the picture.
    if (engine::Camera* camera = world().main_camera()) {
        const engine::Vec3 eye = camera->transform().position();
        const float distance = engine::distance(transform().position(), eye);
        panel->transform().set_position(eye + camera->transform().forward() * distance);
        panel->transform().look_at(eye);
    }
    if (HotspotsCreator* creator = HotspotsCreator::ins.get()) {
        panel->set_parent(&creator->object(), true);
        panel->set_as_last_sibling();
    }
}

// Runs the same two halves as Load_Next_Media but does not consult Requirements, and takes its
// target from next_media_auto_transition. Both share loading_media, so whichever starts first
// blocks the other.
void Hotspot_Func_And_Interaction::Load_Next_Media_AT() {
    Generic_Hotspot* hs_ptr = generic_hotspot.get();
    if (!hs_ptr || loading_media) return;
    Generic_Hotspot& hs = *hs_ptr;
    loading_media = true;
    if (no_target(hs.next_media_auto_transition)) return;
    transition_effect("Load_next_AT_Media_Invoked");
    hs.svc().shell.add_action("AT_LOAD_SCENE", "ID", base::format_int(hs.next_media_auto_transition));
    interaction_delay();
}

// Runs after the delay, during which the hotspot may have gone, hence the fresh check. The target
// id is read now, not when the effect began.
void Hotspot_Func_And_Interaction::Load_next_Media_Invoked() {
    if (Generic_Hotspot* hs = generic_hotspot.get()) Switch_Media_Scene(hs->next_media_id);
}

void Hotspot_Func_And_Interaction::Load_next_AT_Media_Invoked() {
    if (Generic_Hotspot* hs = generic_hotspot.get()) Switch_Media_Scene(hs->next_media_auto_transition);
}

void Hotspot_Func_And_Interaction::Switch_Media_Scene(int scene_id) {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    // The jump time goes into the session before the load is requested, so it is already there
    // when the next scene starts loading.
    if (ScenesManager* session = ScenesManager::ins.get()) session->jump_time_for_next_scene = hs->jump_to_time;
    hs->svc().player.load_next_scene(scene_id);
    loading_media = false;
}

// Close_Popup runs even when the hotspot or its panel no longer exists.
void Hotspot_Func_And_Interaction::Close_Requierements_Popup() {
    if (Generic_Hotspot* hs = generic_hotspot.get())
        if (engine::Object* panel = hs->required_panel.get()) panel->set_active(false);
    Close_Popup();
}
