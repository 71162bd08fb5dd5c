// HoverOutExpandedHS: the collider around an expanded title. The controller
// ray's hover-out and action on it go to its hotspot, a mouse or touch click
// on it acts as the controller's action, and the desktop mouse leaving it
// shrinks the title.
#pragma once

#include "engine/collider.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/weak.h"

class Hotspot_Func_And_Interaction;

class HoverOutExpandedHS : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<HoverOutExpandedHS>(); }

    engine::Weak<Hotspot_Func_And_Interaction> hfai;  // the hotspot it belongs to
    engine::Weak<engine::BoxCollider> collider;       // enabled while the title is expanded

    void Oculus_Go_Hover_Out();
    void OculusAction();

protected:
    void on_pointer_click() override;
    void on_mouse_enter() override;
    void on_mouse_exit() override;
};
