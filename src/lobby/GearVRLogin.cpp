// Typing into the selected sign-in field and mirroring it on the message line.
#include "lobby/GearVRLogin.h"

#include "engine/object.h"
#include "engine/singleton.h"
#include "lobby/InputFieldSelector.h"
#include "lobby/UserLogin.h"

// Routes typed letters into the chosen input field and copies that field to a message line, hiding
// secret text. Add_Letter changes the field and then calls Mirror, which reads both weak
// references afresh and does nothing if either is gone. The keyboard helpers count and cut UTF-8
// text by character. Separately, gazing at the sign-in button queues Call_Back_Function, which
// starts UserLogin's sign-in.
engine::Weak<GearVRLogin> GearVRLogin::ins;

namespace keyboard {

namespace {
// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits identify them. In "é" (C3
// A9), C3 starts the character and A9 continues it, which makes the count 1.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

int character_count(const std::string& text) {
    int n = 0;
    for (char c : text) n += continuation(c) ? 0 : 1;
    return n;
}

std::string masked(const std::string& text) { return std::string(static_cast<std::size_t>(character_count(text)), '*'); }

std::string without_last_character(const std::string& text) {
    if (text.empty()) return text;
    // Steps back from the last byte to the start of its character, so a multi-byte character is
    // removed whole: "aé" becomes "a". The end > 0 test stops the walk at the front even if the
    // text has only continuation bytes.
    std::size_t end = text.size() - 1;
    while (end > 0 && continuation(text[end])) --end;
    return text.substr(0, end);
}

}  // namespace keyboard

// A null argument is replaced by empty services, so the other methods may dereference services_
// and need to test only the hooks in it.
GearVRLogin::GearVRLogin(std::shared_ptr<const keyboard::KeyboardServices> services)
    : services_(services ? std::move(services) : std::make_shared<const keyboard::KeyboardServices>()) {}

void GearVRLogin::register_methods(engine::MethodTable& table) {
    table.add("On_Enter", &GearVRLogin::On_Enter);
    table.add("On_Exit", &GearVRLogin::On_Exit);
    table.add("Call_Back_Function", &GearVRLogin::Call_Back_Function);
}

const engine::MethodTable& GearVRLogin::methods() const { return engine::methods_of<GearVRLogin>(); }

void GearVRLogin::awake() { engine::claim_newest(ins, *this); }

void GearVRLogin::Mirror() {
    engine::Text* line = message.get();
    const engine::InputField* field = selected_input_field.get();
    if (line == nullptr || field == nullptr) return;
    const PasswordIF* password = PasswordIF::ins.get();
    // Any one of the three conditions is enough: the field belongs to the password selector, or
    // its content type is Password or Pin. A secret field thus stays masked even when no password
    // selector exists.
    const bool secret = (password != nullptr && password->field() == field) ||
                        field->content_type == engine::ContentType::Password ||
                        field->content_type == engine::ContentType::Pin;
    line->text = field->object().name() + " " + (secret ? keyboard::masked(field->text) : field->text);
}

void GearVRLogin::update() {
    const engine::InputField* field = selected_input_field.get();
    if (field != watched_field_) {
        watched_field_ = field;
        watched_text_ = field ? field->text : std::string();
        return;
    }
    if (field == nullptr || field->text == watched_text_) return;
    watched_text_ = field->text;
    Mirror();
}

void GearVRLogin::Add_Letter(const std::string& letter) {
    engine::InputField* field = selected_input_field.get();
    if (field == nullptr) {
        if (engine::Text* line = message.get()) line->text = "Select an input field to type in!";
        return;
    }
    // A limit of zero or below means no limit. Otherwise the letter is added whole or not at all:
    // with limit 4, "abc" accepts "é" (3 + 1), though that makes five bytes.
    if (field->character_limit <= 0 ||
        keyboard::character_count(field->text) + keyboard::character_count(letter) <= field->character_limit)
        field->text += letter;
    Mirror();
}

void GearVRLogin::Delete_Last_Letter(const std::string& /*letter*/) {
    if (selected_input_field.get() == nullptr) {
        if (engine::Text* line = message.get()) line->text = "Select an input field to remove letters!";
        return;
    }
    Mirror();
}

void GearVRLogin::On_Enter() {
    if (!services_->gaze_append) return;
    // The queued action may fire after this object is destroyed; the weak reference then turns it
    // into no action.
    engine::Weak<GearVRLogin> self(this);
    services_->gaze_append([self] {
        if (GearVRLogin* login = self.get()) login->Call_Back_Function();
    });
}

void GearVRLogin::On_Exit() {
    if (services_->gaze_clear) services_->gaze_clear();
}

void GearVRLogin::Call_Back_Function() {
    if (UserLogin* login = UserLogin::ins.get()) login->Sign_In();
}
