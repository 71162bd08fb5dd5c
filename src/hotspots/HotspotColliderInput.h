// HotspotColliderInput: the scene binding of a hotspot's icon collider. The
// pointer's enter and exit become the hotspot's On_Hovering and Off_Hovering,
// a release over it sends the click method, and the desktop mouse entering it
// grows the title. The controller ray's messages to the collider's object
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
    void on_pointer_enter() override;
    void on_pointer_exit() override;
    void on_pointer_click() override;
    void on_mouse_enter() override;
};
