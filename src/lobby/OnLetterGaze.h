// The virtual keyboard: keys are objects named after what they do or type
// ("del", "clear", "space", the layout keys, the sign-in toggles, "SignIn";
// any other name types itself). Gaze fills, taps and the controller reach the
// same key table. Keys joined behind one pending gaze action each type their
// own key, in the order they were looked at.
#pragma once

#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "lobby/AutomaticTemplating.h"
#include "lobby/KeyboardServices.h"

class OculusKeyboardAction;

class OnLetterGaze : public engine::Component {
public:
    static engine::Weak<OnLetterGaze> ins;

    explicit OnLetterGaze(std::shared_ptr<const keyboard::KeyboardServices> services = {});

    std::string current_letter;
    engine::Weak<engine::Object> letter_keyboard;
    engine::Weak<engine::Object> num_keyboard;  // never switched
    engine::Weak<engine::Object> capital_letter_keyboard;
    engine::Weak<OculusKeyboardAction> previous_letter;
    engine::Color default_color = engine::Color::white();
    engine::Color letter_highlit_color = engine::Color::from_bytes(0xFF, 0xE0, 0x80);
    engine::Weak<engine::Object> del;
    engine::Weak<AutomaticTemplating> automatic_templating;
    engine::Weak<engine::Image> space_img;

    void On_Enter(engine::Object* letter);  // gaze mode only
    void On_Exit();                         // gaze mode only
    void When_Touch(engine::Object* letter);  // outside gaze mode only
    // Acts on current_letter.
    void Call_Back_Function();
    void Delete_Last_letter();
    // Activates the remembered "del" key again; nothing when none is remembered.
    void Enable_Del();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;

private:
    void act(const std::string& key);
    std::shared_ptr<const keyboard::KeyboardServices> services_;
};

// Unused by the lobby; the same deletion as the keyboard's.
class LoginLetter : public engine::Component {
public:
    static engine::Weak<LoginLetter> ins;
    void Delete_Last_letter();

protected:
    void awake() override;
};
