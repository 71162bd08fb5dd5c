// The key table and the keyboard's gaze and touch handlers.
#include "lobby/OnLetterGaze.h"

#include "engine/singleton.h"
#include "lobby/GearVRLogin.h"
#include "lobby/OculusKeyboardAction.h"
#include "lobby/UserLogin.h"

// Runs the virtual keyboard: gaze, touch and the controller all end in act, which edits the
// selected input field, switches layouts or calls the sign-in component. The field belongs to
// GearVRLogin, and after a change made here to its text Mirror has to be called. previous_letter,
// space_img and del remember keys between events, for resetting highlights and for showing the
// delete key again. Gaze and touch handlers exclude each other through gaze_mode.
engine::Weak<OnLetterGaze> OnLetterGaze::ins;
engine::Weak<LoginLetter> LoginLetter::ins;

namespace {

// Removes the selected field's last character and mirrors it; false when no
// field is selected.
bool delete_last_letter() {
    GearVRLogin* login = GearVRLogin::ins.get();
    engine::InputField* field = login ? login->selected_input_field.get() : nullptr;
    // Without a sign-in component or a selected field nothing is deleted, and the false result
    // keeps act from scheduling Enable_Del.
    if (field == nullptr) return false;
    field->text = keyboard::without_last_character(field->text);
    login->Mirror();
    return true;
}

void set_shown(const engine::Weak<engine::Object>& object, bool shown) {
    if (engine::Object* o = object.get()) o->set_active(shown);
}

}  // namespace

OnLetterGaze::OnLetterGaze(std::shared_ptr<const keyboard::KeyboardServices> services)
    : services_(services ? std::move(services) : std::make_shared<const keyboard::KeyboardServices>()) {}

void OnLetterGaze::register_methods(engine::MethodTable& table) {
    table.add("On_Exit", &OnLetterGaze::On_Exit);
    table.add("Call_Back_Function", &OnLetterGaze::Call_Back_Function);
    table.add("Delete_Last_letter", &OnLetterGaze::Delete_Last_letter);
    table.add("Enable_Del", &OnLetterGaze::Enable_Del);
}

const engine::MethodTable& OnLetterGaze::methods() const { return engine::methods_of<OnLetterGaze>(); }

void OnLetterGaze::awake() {
    engine::claim_newest(ins, *this);
    if (const AutomaticTemplating* templating = automatic_templating.get()) {
        for (const Color_Scheme& scheme : templating->color_schemes) {
            // The first scheme marked for use wins. If none is marked, default_color keeps its
            // initial white.
            if (!scheme.use_this_scheme) continue;
            default_color = scheme.secondary_default_images;
            break;
        }
    }
}

void OnLetterGaze::Call_Back_Function() { act(current_letter); }

void OnLetterGaze::act(const std::string& key) {
    // Gaze actions bring their own key and may run after current_letter has moved on, so it is
    // brought back in line here.
    current_letter = key;
    GearVRLogin* login = GearVRLogin::ins.get();
    UserLogin* sign_in = UserLogin::ins.get();
    if (key == "del") {
        // The delay brings the key back shortly after a deletion that took place; Enable_Del finds
        // it through del.
        if (delete_last_letter()) invoke("Enable_Del", 0.1f);
    } else if (key == "clear") {
        engine::InputField* field = login ? login->selected_input_field.get() : nullptr;
        if (field == nullptr) return;
        field->text.clear();
        login->Mirror();
    } else if (key == "space") {
        if (login) login->Add_Letter(" ");
    } else if (key == "num") {
        // Hiding both letter layouts is all that "num" does, as num_keyboard is not switched;
        // "lowercase" or "capitals" shows one of them again.
        set_shown(letter_keyboard, false);
        set_shown(capital_letter_keyboard, false);
    } else if (key == "lowercase") {
        set_shown(letter_keyboard, true);
        set_shown(capital_letter_keyboard, false);
    } else if (key == "capitals") {
        set_shown(capital_letter_keyboard, true);
        set_shown(letter_keyboard, false);
    } else if (key == "Toggle" || key == "RemeberMeToggle") {
        if (sign_in) sign_in->On_Toggle_Press();
    } else if (key == "SignIn") {
        if (sign_in) sign_in->Sign_In();
    } else if (key == "AutoLoginToggle") {
        if (sign_in) sign_in->On_Autologin_Toggle_Press();
    } else if (login) {
        // The whole name is added, so a key object must be named exactly as the text it types.
        login->Add_Letter(key);
    }
}

void OnLetterGaze::Delete_Last_letter() { (void)delete_last_letter(); }

void OnLetterGaze::Enable_Del() {
    if (engine::Object* key = del.get()) key->set_active(true);
}

void OnLetterGaze::On_Enter(engine::Object* letter) {
    if (letter == nullptr || !services_->gaze_mode()) return;
    current_letter = letter->name();
    if (services_->gaze_append) {
        // Each joined action carries its own key: two keys looked at before
        // one fill completes both type, in the order looked at.
        engine::Weak<OnLetterGaze> self(this);
        // The action can outlive the keyboard, hence the weak reference, and the key is copied so
        // that looking at another key does not change it.
        services_->gaze_append([self, key = letter->name()] {
            if (OnLetterGaze* keyboard = self.get()) keyboard->act(key);
        });
    }
    if (OculusKeyboardAction* previous = previous_letter.get()) previous->On_Exit(default_color);
    OculusKeyboardAction* entered = letter->get_component<OculusKeyboardAction>();
    // A key without the component leaves this empty, so the next enter or exit has no old
    // highlight to reset.
    previous_letter = engine::Weak<OculusKeyboardAction>(entered);
    if (entered) entered->On_Gaze(letter_highlit_color);
    // The space bar's image is reset on entering any key, then coloured again below if the key is
    // "space" itself.
    if (engine::Image* bar = space_img.get()) bar->color = engine::Color::white();
    if (letter->name() == "del") del = letter->weak();
    if (letter->name() == "space" && letter->child_count() > 0) {
        if (engine::Image* bar = letter->child(0)->get_component<engine::Image>()) {
            space_img = engine::Weak<engine::Image>(bar);
            bar->color = letter_highlit_color;
        }
    }
}

void OnLetterGaze::On_Exit() {
    if (!services_->gaze_mode()) return;
    if (OculusKeyboardAction* previous = previous_letter.get()) previous->On_Exit(default_color);
    // Forgotten so that a later enter does not reset the same key twice; the pending gaze actions
    // are then cleared through the service.
    previous_letter = {};
    if (services_->gaze_clear) services_->gaze_clear();
}

void OnLetterGaze::When_Touch(engine::Object* letter) {
    if (letter == nullptr || services_->gaze_mode()) return;
    current_letter = letter->name();
    // Acts at once, with no gaze fill to wait for.
    Call_Back_Function();
    if (OculusKeyboardAction* previous = previous_letter.get()) previous->On_Exit(default_color);
    previous_letter = engine::Weak<OculusKeyboardAction>(letter->get_component<OculusKeyboardAction>());
    // Set after the key has acted, yet in time for Enable_Del, which runs 0.1 seconds later.
    if (letter->name() == "del") del = letter->weak();
}

void LoginLetter::awake() { engine::claim_newest(ins, *this); }

void LoginLetter::Delete_Last_letter() { (void)delete_last_letter(); }
