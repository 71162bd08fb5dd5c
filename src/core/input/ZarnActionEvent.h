// Relays a click on this object (a mouse release over its collider, or the
// controller's "OculusAction") to another object as a message by method name;
// the controller ray leaving relays "On_Pointer_Exit". Polygon hotspots use it.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"

class ZarnActionEvent : public engine::Component {
public:
    engine::Weak<engine::Object> targeted_object;  // receives the relayed message; empty: relays nothing
    std::string function_name;                     // the method name sent on a click

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // The controller's click: sends `function_name` to `targeted_object`.
    void OculusAction();
    // The controller ray left this object: sends "On_Pointer_Exit".
    void Oculus_Go_Hover_Out();

protected:
    // Released over the collider it was pressed on.
    void on_mouse_up_as_button() override;

private:
    void relay(const std::string& method);
};
