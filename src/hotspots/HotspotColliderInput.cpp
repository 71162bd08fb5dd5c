// Pointer events of the icon collider, passed to the hotspot.
#include "hotspots/HotspotColliderInput.h"

#include "hotspots/Hotspot_Func_And_Interaction.h"

// Each handler looks up the interaction object through hfai at the moment of the event and calls
// one method on it. When hfai yields null the event is dropped silently. No state is kept here, so
// hover and click logic belongs in the interaction object.
void HotspotColliderInput::on_gaze_enter() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->On_Hovering();
}
void HotspotColliderInput::on_gaze_exit() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->Off_Hovering();
}
void HotspotColliderInput::on_pointer_click() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->Pointer_Up();
}
void HotspotColliderInput::on_mouse_enter() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->Mouse_Enter();
}

void HotspotColliderInput::on_mouse_exit() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->Mouse_Exit();
}

// These strings are the lookup keys, so renaming a C++ method leaves its key unchanged.
void HotspotColliderInput::register_methods(engine::MethodTable& table) {
    table.add("Oculus_Go_Hover", &HotspotColliderInput::Oculus_Go_Hover);
    table.add("Oculus_Go_Hover_Out", &HotspotColliderInput::Oculus_Go_Hover_Out);
    table.add("OculusAction", &HotspotColliderInput::OculusAction);
}

void HotspotColliderInput::Oculus_Go_Hover() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->Oculus_Go_Hover();
}
void HotspotColliderInput::Oculus_Go_Hover_Out() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->Oculus_Go_Hover_Out();
}
// Shares Pointer_Up with on_pointer_click, so a change there affects both inputs.
void HotspotColliderInput::OculusAction() {
    if (Hotspot_Func_And_Interaction* owner = hfai.get()) owner->Pointer_Up();
}
