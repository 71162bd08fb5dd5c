#include "engine/text_focus.h"

#include "engine/object.h"

namespace engine {

void TextFocus::update(const Input& input, const MousePointer& mouse) {
    if (mouse.enabled && input.mouse_button_down(MouseButton::Left)) {
        InputField* field = nullptr;
        if (Object* pressed = mouse.pressed()) field = pressed->get_component<InputField>();
        focus(field && field->is_active_and_enabled() ? field : nullptr);
    }
    InputField* field = focused();
    if (field && field->is_active_and_enabled() && !input.text_typed().empty()) field->type(input.text_typed());
}

}  // namespace engine
