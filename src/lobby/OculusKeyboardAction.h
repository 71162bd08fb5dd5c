// The controller's click on a sign-in panel button or a keyboard key: the
// object's own name says what it means. Buttons with a fixed name act
// directly; any other name is a key and acts through the keyboard's table.
#pragma once

#include <string>

#include <memory>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "lobby/KeyboardServices.h"

class OculusKeyboardAction : public engine::Component {
public:
    explicit OculusKeyboardAction(std::shared_ptr<const keyboard::KeyboardServices> services = {});

    engine::Weak<engine::Image> bg;    // unset: the object's own image (before the first frame)
    engine::Weak<engine::Text> label;  // unset: the first child's text
    // The control it acts as ("SignIn", "Sign_Out"...); empty: its object's
    // name. Set where the action sits on a button named otherwise, so the
    // button itself takes both the mouse and the controller.
    std::string acts_as;

    void OculusAction();
    // Highlight hooks of the keyboard; they leave the key unchanged.
    void On_Gaze(engine::Color color);
    void On_Exit(engine::Color color);
    void Set_Default_Colors();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void start() override;

private:
    std::shared_ptr<const keyboard::KeyboardServices> services_;
};
