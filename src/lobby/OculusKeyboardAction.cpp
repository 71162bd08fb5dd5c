// The sign-in panel's controller table. Targets that are absent (no sign-in
// component, no quit panel) make a click do nothing.
#include "lobby/OculusKeyboardAction.h"

#include "base/log.h"
#include "engine/object.h"
#include "lobby/OnLetterGaze.h"
#include "lobby/UserLogin.h"

// Routes a controller click on the sign-in panel by the control's name. Fixed button names go to
// UserLogin or to a platform service, and any other name is handed to the OnLetterGaze keyboard as
// a key. Both singletons are looked up at click time and may be missing. A null services argument
// becomes an empty set, so services_ is never null.
OculusKeyboardAction::OculusKeyboardAction(std::shared_ptr<const keyboard::KeyboardServices> services)
    : services_(services ? std::move(services) : std::make_shared<const keyboard::KeyboardServices>()) {}

void OculusKeyboardAction::register_methods(engine::MethodTable& table) {
    table.add("OculusAction", &OculusKeyboardAction::OculusAction);
    table.add("Set_Default_Colors", &OculusKeyboardAction::Set_Default_Colors);
}

const engine::MethodTable& OculusKeyboardAction::methods() const { return engine::methods_of<OculusKeyboardAction>(); }

void OculusKeyboardAction::start() {
    // References set beforehand are kept; the lookup fills in just the missing ones.
    if (!bg.get()) bg = engine::Weak<engine::Image>(object().get_component<engine::Image>());
    if (!label.get() && object().child_count() > 0)
        label = engine::Weak<engine::Text>(object().child(0)->get_component<engine::Text>());
}

void OculusKeyboardAction::OculusAction() {
    // acts_as wins over the object's name, but the "del" branch below still remembers the object
    // itself, whatever it is called.
    const std::string& name = acts_as.empty() ? object().name() : acts_as;
    UserLogin* login = UserLogin::ins.get();
    if (name == "SignIn") {
        if (login) login->Sign_In();
    } else if (name == "CancelSigningIn") {
        if (login) login->Cancel_Sign_In();
    } else if (name == "Quit") {
        if (services_->quit_dialog) services_->quit_dialog();
        else base::log_debug("no quit confirmation on this platform");
    } else if (name == "Sign_Out") {
        if (login) login->Sign_Out();
    } else if (name == "Close") {
        if (services_->close_quit_panel) services_->close_quit_panel();
    } else if (name == "RemeberMeToggle") {
        if (login) login->On_Toggle_Press();
    } else if (name == "AutoLoginToggle") {
        if (login) login->On_Autologin_Toggle_Press();
    } else if (OnLetterGaze* keyboard = OnLetterGaze::ins.get()) {
        // The controller path remembers "del" too, so the key comes back after a delete.
        if (name == "del") keyboard->del = object().weak();
        // Must be set before the call, which takes no argument and acts on current_letter.
        keyboard->current_letter = name;
        keyboard->Call_Back_Function();
    }
}

void OculusKeyboardAction::On_Gaze(engine::Color /*color*/) {}

void OculusKeyboardAction::On_Exit(engine::Color /*color*/) {}

void OculusKeyboardAction::Set_Default_Colors() {
    // The default colour belongs to the keyboard, so without one the image and the label keep
    // their present colours.
    const OnLetterGaze* keyboard = OnLetterGaze::ins.get();
    if (keyboard == nullptr) return;
    if (engine::Image* image = bg.get()) image->color = keyboard->default_color;
    if (engine::Text* text = label.get()) text->color = keyboard->default_color;
}
