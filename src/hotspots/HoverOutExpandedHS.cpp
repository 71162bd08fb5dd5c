// The expanded title's relays.
#include "hotspots/HoverOutExpandedHS.h"

#include "core/input/Oculus_Check.h"
#include "engine/object.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"

// Passes events on the expanded title's collider to the owning hotspot's interaction. Hover-out is
// forwarded unchanged, while the action and the desktop mouse leaving both shrink the title, clear
// title_expanded and switch this collider off, so flag, title and collider change together.
void HoverOutExpandedHS::register_methods(engine::MethodTable& table) {
    table.add("Oculus_Go_Hover_Out", &HoverOutExpandedHS::Oculus_Go_Hover_Out);
    table.add("OculusAction", &HoverOutExpandedHS::OculusAction);
}

void HoverOutExpandedHS::Oculus_Go_Hover_Out() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->Oculus_Go_Hover_Out();
}

void HoverOutExpandedHS::OculusAction() {
    Hotspot_Func_And_Interaction* owner = hfai.get();
    if (!owner) return;
    owner->Shrink_Title();
    owner->title_expanded = false;
    if (engine::BoxCollider* box = collider.get()) box->set_enabled(false);
    owner->Pointer_Up();
}

// The title is drawn where the icon was: a click on any of it is the
// hotspot's click.
void HoverOutExpandedHS::on_pointer_click() { OculusAction(); }

// Coming from the icon, whose leaving asked for the title to shrink.
void HoverOutExpandedHS::on_mouse_enter() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->cancel_invoke("Shrink_Title");
}

void HoverOutExpandedHS::on_mouse_exit() {
    Hotspot_Func_And_Interaction* owner = hfai.get();
    Generic_Hotspot* hs = owner ? owner->generic_hotspot.get() : nullptr;
    if (!hs || Oculus_Check::ins.alive() || hs->svc().platform != hotspots::HotspotPlatform::WINDOWS) return;
    // An open hotspot, style "1" or a custom mesh leaves the title as it is.
    if (hs->hotspot_open || hs->hotspot_style == "1" || hs->custom_mesh.alive()) return;
    owner->Shrink_Title();
    owner->title_expanded = false;
    if (engine::BoxCollider* box = collider.get()) box->set_enabled(false);
}
