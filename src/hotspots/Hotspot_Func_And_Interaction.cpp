// The interaction calls the set-up relies on.
#include "hotspots/Hotspot_Func_And_Interaction.h"

#include "base/log.h"
#include "engine/object.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Initializer.h"

void Hotspot_Func_And_Interaction::register_methods(engine::MethodTable& table) {
    table.add("Open_Popup", &Hotspot_Func_And_Interaction::Open_Popup);
    table.add("Load_Next_Media", &Hotspot_Func_And_Interaction::Load_Next_Media);
    table.add("Resume_360_Video", &Hotspot_Func_And_Interaction::Resume_360_Video);
    table.add("Start_Browser", &Hotspot_Func_And_Interaction::Start_Browser);
}

void Hotspot_Func_And_Interaction::Open_Popup() {
    Generic_Hotspot* hotspot = generic_hotspot.get();
    if (!hotspot || hotspot->hotspot_open || hotspot->faded_in) return;
    hotspot->hotspot_open = true;
    hotspot->hotspot_status = Hotspot_Status::OPEN;
    if (Hotspot_Initializer* initializer = hotspot_initializer.get()) initializer->open_hotspot_callback.invoke();
}

void Hotspot_Func_And_Interaction::Auto_Open() {
    Generic_Hotspot* hotspot = generic_hotspot.get();
    if (hotspot && hotspot->auto_open == 1 && hotspot->fade_in_start == 0.0f) Open_Popup();
}

void Hotspot_Func_And_Interaction::Turn_Off_Hotspot() {
    Generic_Hotspot* hotspot = generic_hotspot.get();
    if (!hotspot) return;
    for (engine::Image* image : {hotspot->hotspot_icon.get(), hotspot->hotspot_bg.get()})
        if (image) image->object().set_active(false);
    if (engine::RectTransform* title = hotspot->expanded_title.get()) title->object().set_active(false);
    if (engine::BoxCollider* collider = hotspot->my_collider.get()) collider->set_enabled(false);
}

void Hotspot_Func_And_Interaction::Grow_Title() {
    title_grown = true;
    if (Generic_Hotspot* hotspot = generic_hotspot.get())
        if (engine::RectTransform* title = hotspot->expanded_title.get()) title->object().set_active(true);
}

void Hotspot_Func_And_Interaction::Load_Next_Media() {
    if (Generic_Hotspot* hotspot = generic_hotspot.get()) hotspot->svc().player.load_next_media(hotspot->next_media_id);
}

void Hotspot_Func_And_Interaction::Start_Browser() {
    base::log_debug("Start_Browser on " + name() + " (the web view is not part of this build)");
}

void Hotspot_Func_And_Interaction::Resume_360_Video() {
    if (Generic_Hotspot* hotspot = generic_hotspot.get()) hotspot->svc().player.resume_sphere_media();
}
