// Choosing the sign-in field the keyboard types into.
#include "lobby/InputFieldSelector.h"

#include "engine/singleton.h"
#include "lobby/AutomaticTemplating.h"
#include "lobby/GearVRLogin.h"

// Makes one of three sign-in fields the target of typing and shows which one it is. Gaze, tap and
// controller entry points differ only in their gaze-mode test and all end in select, which sets
// GearVRLogin's field, highlights this selector and resets the others. The selectors find each
// other through their static ins references, set in awake. The password selector also refreshes
// the message line.
engine::Weak<PasswordIF> PasswordIF::ins;
engine::Weak<NameIF> NameIF::ins;
engine::Weak<ClientIF> ClientIF::ins;

namespace {

// A function-local static, so the returned reference stays valid for the rest of the program and
// selectors without services can share it.
const keyboard::KeyboardServices& defaults() {
    static const keyboard::KeyboardServices none;
    return none;
}

// The three classes register the same base-class methods under the same names, so a rename here
// affects them all.
void add_selector_methods(engine::MethodTable& table) {
    table.add("Select_input_Field", &InputFieldSelector::Select_input_Field);
    table.add("Tap_To_Select", &InputFieldSelector::Tap_To_Select);
    table.add("OculusAction", &InputFieldSelector::OculusAction);
}

}  // namespace

void InputFieldSelector::Select_input_Field() {
    if ((services_ ? *services_ : defaults()).gaze_mode()) select();
}

void InputFieldSelector::Tap_To_Select() {
    if (!(services_ ? *services_ : defaults()).gaze_mode()) select();
}

void InputFieldSelector::OculusAction() { select(); }

void InputFieldSelector::select() {
    GearVRLogin* login = GearVRLogin::ins.get();
    // This happens before Mirror is called below, because Mirror reads the field from GearVRLogin
    // and would otherwise show the previous one.
    if (login != nullptr) login->selected_input_field = engine::Weak<engine::InputField>(field());
    if (engine::Image* image = bg.get()) image->color = highlit_color;
    if (engine::Object* frame = select_frame.get()) frame->set_active(true);
    for (InputFieldSelector* other : others()) {
        // The list from others() may hold null pointers for selectors that do not exist.
        if (other == nullptr || other == this) continue;
        // The others are painted with this selector's default_color, not with their own.
        if (engine::Image* image = other->bg.get()) image->color = default_color;
        if (engine::Object* frame = other->select_frame.get()) frame->set_active(false);
    }
    if (mirrors() && login != nullptr) login->Mirror();
}

// Secondary images give the resting colour and primary images the highlight. Without a templating
// instance or a marked scheme, the colours already set remain.
void InputFieldSelector::take_branding_colours() {
    const AutomaticTemplating* templating = AutomaticTemplating::ins.get();
    if (templating == nullptr) return;
    for (const Color_Scheme& scheme : templating->color_schemes) {
        if (!scheme.use_this_scheme) continue;
        default_color = scheme.secondary_default_images;
        highlit_color = scheme.primary_default_images;
        return;
    }
}

void PasswordIF::register_methods(engine::MethodTable& table) { add_selector_methods(table); }
const engine::MethodTable& PasswordIF::methods() const { return engine::methods_of<PasswordIF>(); }
void PasswordIF::awake() { engine::claim_newest(ins, *this); }
// The references are read on every call, so a selector created or destroyed later is taken into
// account at the next selection.
std::vector<InputFieldSelector*> PasswordIF::others() const { return {NameIF::ins.get(), ClientIF::ins.get()}; }

void NameIF::register_methods(engine::MethodTable& table) { add_selector_methods(table); }
const engine::MethodTable& NameIF::methods() const { return engine::methods_of<NameIF>(); }
void NameIF::awake() { engine::claim_newest(ins, *this); }
std::vector<InputFieldSelector*> NameIF::others() const { return {PasswordIF::ins.get(), ClientIF::ins.get()}; }

void ClientIF::register_methods(engine::MethodTable& table) { add_selector_methods(table); }
const engine::MethodTable& ClientIF::methods() const { return engine::methods_of<ClientIF>(); }
void ClientIF::awake() { engine::claim_newest(ins, *this); }
std::vector<InputFieldSelector*> ClientIF::others() const { return {PasswordIF::ins.get(), NameIF::ins.get()}; }
