// The headset sign-in's typing target: the input field that receives the
// virtual keyboard's keys and the message line that mirrors it (the password
// masked, one '*' per character; its clear text is never shown or logged),
// and the headset sign-in button's gaze handlers.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "lobby/KeyboardServices.h"

class GearVRLogin : public engine::Component {
public:
    static engine::Weak<GearVRLogin> ins;

    explicit GearVRLogin(std::shared_ptr<const keyboard::KeyboardServices> services = {});

    engine::Weak<engine::InputField> selected_input_field;  // empty until a field is chosen
    engine::Weak<engine::Text> message;

    // Appends to the selected field, within its character limit (counted in
    // characters, not bytes), and mirrors it.
    void Add_Letter(const std::string& letter);
    void Delete_Last_Letter(const std::string& letter);
    // The message line: the field's object name, a blank, its text (masked for
    // the password field).
    void Mirror();
    // The headset sign-in button. It starts the whole sign-in chain (client
    // look-up first), so typed credentials only go to the typed client's server.
    void On_Enter();
    void On_Exit();
    void Call_Back_Function();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    // Text typed into the selected field some other way (the desktop's
    // keyboard, a paste) is mirrored too, so the line never shows a stale
    // length; choosing a field alone leaves the line as it is.
    void update() override;

private:
    std::shared_ptr<const keyboard::KeyboardServices> services_;
    const engine::InputField* watched_field_ = nullptr;  // compared only, never used
    std::string watched_text_;
};

namespace keyboard {

// One '*' per UTF-8 character of `text`.
std::string masked(const std::string& text);
// The number of UTF-8 characters (code points) of `text`.
int character_count(const std::string& text);
// `text` without its last UTF-8 character ("" stays "").
std::string without_last_character(const std::string& text);

}  // namespace keyboard
