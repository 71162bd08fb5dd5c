// HotspotColliderInput: the scene binding of a hotspot's icon collider. The
// gaze pointer's enter and exit become the hotspot's On_Hovering and
// Off_Hovering (the reticle's fill: a mouse resting on the icon must not open
// it a fill later), a release over it sends the click method, and the desktop
// mouse entering it grows the title. The mouse leaving it asks for the title
// to shrink a moment later: the title, drawn over the icon, takes the pointer
// over and cancels that, unless the pointer left both in one move. The controller ray's messages to the collider's object
// ("Oculus_Go_Hover", "Oculus_Go_Hover_Out", "OculusAction") go to the
// hotspot the same way.
#pragma once

#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/weak.h"

class Hotspot_Func_And_Interaction;

class HotspotColliderInput : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<HotspotColliderInput>(); }

    engine::Weak<Hotspot_Func_And_Interaction> hfai;

    void Oculus_Go_Hover();
    void Oculus_Go_Hover_Out();
    void OculusAction();  // the controller's click: the hotspot's click method

protected:
    void on_gaze_enter() override;
    void on_gaze_exit() override;
    void on_pointer_click() override;
    void on_mouse_enter() override;
    void on_mouse_exit() override;
};
