// The three sign-in field selectors (client name, user name, password): each
// makes its field the keyboard's target, highlights it and resets the other
// two. Gaze selection works only in gaze mode, taps only outside it, the
// controller always. Only the password selector mirrors its field.
#pragma once

#include <memory>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "lobby/KeyboardServices.h"

class InputFieldSelector : public engine::Component {
public:
    explicit InputFieldSelector(std::shared_ptr<const keyboard::KeyboardServices> services)
        : services_(std::move(services)) {}

    engine::Color default_color = engine::Color::white();
    engine::Color highlit_color = engine::Color::from_bytes(0xFF, 0xE0, 0x80);
    engine::Weak<engine::Image> bg;
    engine::Weak<engine::Object> select_frame;

    void Select_input_Field();  // gaze enter, gaze mode only
    void Tap_To_Select();       // a tap, outside gaze mode only
    void OculusAction();        // the controller's click, always

    virtual engine::InputField* field() const = 0;

protected:
    // The other two selectors; absent ones are skipped.
    virtual std::vector<InputFieldSelector*> others() const = 0;
    virtual bool mirrors() const { return false; }
    // Branding colours from the first marked scheme of AutomaticTemplating::ins.
    void take_branding_colours();

private:
    void select();
    std::shared_ptr<const keyboard::KeyboardServices> services_;
};

class PasswordIF : public InputFieldSelector {
public:
    static engine::Weak<PasswordIF> ins;
    explicit PasswordIF(std::shared_ptr<const keyboard::KeyboardServices> services = {})
        : InputFieldSelector(std::move(services)) {}
    engine::Weak<engine::InputField> password_IF;
    engine::InputField* field() const override { return password_IF.get(); }
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    void start() override { take_branding_colours(); }
    std::vector<InputFieldSelector*> others() const override;
    bool mirrors() const override { return true; }
};

class NameIF : public InputFieldSelector {
public:
    static engine::Weak<NameIF> ins;
    explicit NameIF(std::shared_ptr<const keyboard::KeyboardServices> services = {})
        : InputFieldSelector(std::move(services)) {}
    engine::Weak<engine::InputField> name_IF;
    engine::InputField* field() const override { return name_IF.get(); }
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    void start() override { take_branding_colours(); }
    std::vector<InputFieldSelector*> others() const override;
};

// Keeps the colours set on it (no branding).
class ClientIF : public InputFieldSelector {
public:
    static engine::Weak<ClientIF> ins;
    explicit ClientIF(std::shared_ptr<const keyboard::KeyboardServices> services = {})
        : InputFieldSelector(std::move(services)) {}
    engine::Weak<engine::InputField> client_IF;
    engine::InputField* field() const override { return client_IF.get(); }
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    std::vector<InputFieldSelector*> others() const override;
};
