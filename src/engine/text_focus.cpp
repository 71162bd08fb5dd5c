#include "engine/text_focus.h"

#include "engine/object.h"

namespace engine {

void TextFocus::update(const Input& input, const MousePointer& mouse) {
    if (mouse.enabled && input.mouse_button_down(MouseButton::Left)) {
        InputField* field = nullptr;
        // The object the press went to: the hovered one (a press and release
        // in one frame have already cleared the pressed one).
        if (Object* pressed = mouse.hovered()) field = pressed->get_component<InputField>();
        focus(field && field->is_active_and_enabled() ? field : nullptr);
    }
    InputField* field = focused();
    if (field && field->is_active_and_enabled() && !input.text_typed().empty()) field->type(input.text_typed());
}

}  // namespace engine
