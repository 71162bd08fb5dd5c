// Message relay from a polygon's mesh to its hotspot.
#include "core/input/ZarnActionEvent.h"

void ZarnActionEvent::register_methods(engine::MethodTable& table) {
    table.add("OculusAction", &ZarnActionEvent::OculusAction);
    table.add("Oculus_Go_Hover_Out", &ZarnActionEvent::Oculus_Go_Hover_Out);
}

const engine::MethodTable& ZarnActionEvent::methods() const { return engine::methods_of<ZarnActionEvent>(); }

void ZarnActionEvent::relay(const std::string& method) {
    // A message nobody receives is lost; the engine logs it at debug level.
    if (engine::Object* target = targeted_object.get()) target->send_message(method);
}

void ZarnActionEvent::OculusAction() { relay(function_name); }

void ZarnActionEvent::Oculus_Go_Hover_Out() { relay("On_Pointer_Exit"); }

void ZarnActionEvent::on_mouse_up_as_button() { relay(function_name); }
