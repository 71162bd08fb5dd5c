// The settings panels' objects, in the sign-in canvas's layout units.
#include "lobby/ServerSettingsPanel.h"

#include "engine/callback_delegate.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"

namespace server_settings {

namespace {

// Builds both settings panels in code and wires them to their two components. Small helpers create
// the labels, input fields and buttons, and the builder places them, then hands weak handles of
// the finished widgets to SettingsOpener and SecretSettings. Clicks travel back through weak
// handles to methods of those components. The panels start hidden, while the components sit on
// separate objects that stay active. SettingsOpener reads its widgets and default values in start,
// so the wiring done here has to be complete before that runs.
const engine::Color kPanelColour = engine::Color::from_bytes(0x1E, 0x24, 0x2E);
const engine::Color kButtonColour = engine::Color::from_bytes(0x2F, 0x80, 0xED);

// Base of every object made here. Size and position are set before the active state, so an object
// created with active = false already has its layout when it is shown later.
engine::Object& rect_object(engine::World& world, engine::Object* parent, const std::string& name, engine::Vec2 size,
                            engine::Vec2 position, bool active = true) {
    engine::Object& object = world.create_object(name, parent);
    auto& rect = object.add_component<engine::RectTransform>();
    rect.set_size(size);
    rect.set_anchored_position(position);
    object.set_active(active);
    return object;
}

engine::Text& label(engine::World& world, engine::Object* parent, const std::string& name, const std::string& text,
                    engine::Vec2 position) {
    auto& t = rect_object(world, parent, name, {360.0f, 24.0f}, position).add_component<engine::Text>();
    t.text = text;
    return t;
}

// An input field is a white image with a child text that shows the content. The child is 344 wide
// inside 360, which leaves 8 units on each side when centred.
engine::InputField& field(engine::World& world, engine::Object* parent, const std::string& name, engine::Vec2 position) {
    auto& object = rect_object(world, parent, name, {360.0f, 32.0f}, position);
    object.add_component<engine::Image>().color = engine::Color::white();
    auto& input = object.add_component<engine::InputField>();
    input.character_limit = 2048;
    auto& shown = rect_object(world, &object, "Text", {344.0f, 32.0f}, {0.0f, 0.0f}).add_component<engine::Text>();
    shown.color = engine::Color::from_bytes(0x20, 0x20, 0x20);
    shown.alignment = engine::TextAnchor::MiddleLeft;
    // Keys can be much longer than the field is wide; without wrapping they stay on one line.
    shown.word_wrap = false;
    input.text_component = engine::Weak<engine::Text>(&shown);
    return input;
}

// C is deduced from both the target and the method pointer, so a button can only be given a method
// that belongs to its target's class.
template <typename C>
engine::Object& button(engine::World& world, engine::Object* parent, const std::string& name, const std::string& text,
                       engine::Vec2 position, C* target, void (C::*action)()) {
    auto& object = rect_object(world, parent, name, {110.0f, 36.0f}, position);
    object.add_component<engine::Image>().color = kButtonColour;
    auto& caption = rect_object(world, &object, name + "_caption", {110.0f, 36.0f}, {0.0f, 0.0f}).add_component<engine::Text>();
    caption.text = text;
    caption.alignment = engine::TextAnchor::MiddleCenter;
    auto& collider = object.add_component<engine::BoxCollider>();
    // Same width and height as the button's rectangle, so the area that takes the pointer matches
    // what is drawn. Change both together.
    collider.size = {110.0f, 36.0f, 1.0f};
    // The trigger can outlive the component it calls. The weak handle turns a click after the
    // target's destruction into a no-op.
    engine::Weak<C> self(target);
    object.add_component<engine::EventTrigger>().add(engine::PointerEvent::Click, Callback_Delegate::unbound([self, action] {
        if (C* c = self.get()) (c->*action)();
    }));
    return object;
}

}  // namespace

ServerSettingsPanel build_server_settings_panel(engine::World& world, const signin::SignInPanel& sign_in,
                                                ResetServices services, const ServerSettingsOptions& options) {
    ServerSettingsPanel p;
    // The new objects become siblings of the sign-in panel, so hiding that panel does not hide
    // them. Without a sign-in panel they are created with a null parent.
    engine::Object* root = sign_in.user_login_panel ? sign_in.user_login_panel->parent() : nullptr;
    auto& opener_object = rect_object(world, root, "SettingsOpener", {0.0f, 0.0f}, {0.0f, 0.0f});
    // The services are passed on without a move because SecretSettings needs the same set further
    // down.
    auto& opener = opener_object.add_component<SettingsOpener>(services);
    p.opener = &opener;

    // As large as the sign-in panel it covers.
    engine::Object& panel = rect_object(world, root, "settings_panel", {420.0f, 480.0f}, {0.0f, -70.0f}, false);
    p.settings_panel = &panel;
    panel.add_component<engine::Image>().color = kPanelColour;
    label(world, &panel, "domain_label", "Server address", {0.0f, 170.0f});
    auto& domain = field(world, &panel, "domain_input_field", {0.0f, 140.0f});
    // The two key captions are kept by the opener, unlike the other captions, because On_Toggle
    // greys them together with their fields.
    opener.ssl_label = engine::Weak<engine::Text>(&label(world, &panel, "ssl_label", "Content server key", {0.0f, 100.0f}));
    auto& ssl = field(world, &panel, "ssl_input_field", {0.0f, 70.0f});
    opener.ssl_storage_label =
        engine::Weak<engine::Text>(&label(world, &panel, "ssl_storage_label", "Storage server key", {0.0f, 30.0f}));
    auto& storage = field(world, &panel, "ssl_storage_input_field", {0.0f, 0.0f});
    // With centred pivots the box spans -180 to -156, so its left edge lines up with the 360 wide
    // fields above.
    auto& toggle_object = rect_object(world, &panel, "ignore_ssl_toggle", {24.0f, 24.0f}, {-168.0f, -44.0f});
    toggle_object.add_component<engine::Image>().color = engine::Color::white();
    auto& toggle = toggle_object.add_component<engine::Toggle>();
    toggle.set_without_notify(false);
    engine::Object& check = rect_object(world, &toggle_object, "Checkmark", {14.0f, 14.0f}, {0.0f, 0.0f});
    check.add_component<engine::Image>().color = kButtonColour;
    // The toggle's graphic is the inner checkmark; the white box around it is a separate image and
    // stays visible in both states.
    toggle.graphic = check.weak();
    label(world, &panel, "ignore_ssl_caption", "Ignore certificate checks", {36.0f, -44.0f});
    auto& error = label(world, &panel, "debug_message", "", {0.0f, -90.0f});
    // The three buttons are 110 wide and 130 apart, which leaves gaps of 20. A wider button needs
    // new positions as well as a new collider size.
    p.save = &button(world, &panel, "Save", "Save", {-130.0f, -150.0f}, &opener, &SettingsOpener::Save_Settings);
    p.reset = &button(world, &panel, "Reset", "Reset", {0.0f, -150.0f}, &opener, &SettingsOpener::Reset_Server_Data);
    p.close = &button(world, &panel, "Close", "Close", {130.0f, -150.0f}, &opener, &SettingsOpener::Close_Settings_Panel);

    opener.settings_panel = panel.weak();
    opener.domain_input_field = engine::Weak<engine::InputField>(&domain);
    opener.ssl_input_field = engine::Weak<engine::InputField>(&ssl);
    opener.ssl_storage_input_field = engine::Weak<engine::InputField>(&storage);
    opener.ignore_ssl_toggle = engine::Weak<engine::Toggle>(&toggle);
    opener.debug_message = engine::Weak<engine::Text>(&error);
    opener.domain = options.domain;
    opener.ssl = options.ssl;
    opener.ssl_storage = options.ssl_storage;
    // Without a default address the opener's start stores nothing, so an empty deployment value
    // never becomes the saved server.
    opener.init_save_default_server_data = !options.domain.empty();
    opener.reset_domain = options.reset_domain;
    opener.reset_ssl = options.reset_ssl;
    opener.reset_ssl_storage = options.reset_ssl_storage;
    engine::Weak<SettingsOpener> weak_opener(&opener);
    // Added after the fields and captions are wired, since On_Toggle works on them. The new value
    // is ignored here because On_Toggle reads the toggle itself.
    toggle.on_value_changed.add_listener([weak_opener](bool) {
        if (SettingsOpener* o = weak_opener.get()) o->On_Toggle();
    });

    // Three taps on the logo open the panel.
    if (sign_in.logo) {
        // The collider and trigger go on the existing logo object. Each click is only reported;
        // the opener does the counting.
        engine::Object& logo = sign_in.logo->object();
        auto& collider = logo.add_component<engine::BoxCollider>();
        collider.size = {256.0f, 140.0f, 1.0f};
        logo.add_component<engine::EventTrigger>().add(engine::PointerEvent::Click, Callback_Delegate::unbound([weak_opener] {
            if (SettingsOpener* o = weak_opener.get()) o->On_Click();
        }));
    }

    engine::Object& secret_panel = rect_object(world, root, "secretPanel", {420.0f, 160.0f}, {0.0f, -70.0f}, false);
    secret_panel.add_component<engine::Image>().color = kPanelColour;
    // Kept off the panel it controls, so closing that panel does not deactivate the component.
    auto& secret = rect_object(world, root, "SecretSettings", {0.0f, 0.0f}, {0.0f, 0.0f}).add_component<SecretSettings>(services);
    p.secret = &secret;
    secret.secretPanel = secret_panel.weak();
    label(world, &secret_panel, "secret_caption", "Delete all local data", {0.0f, 50.0f});
    p.delete_local_data =
        &button(world, &secret_panel, "Delete_Local_Data", "Delete", {-70.0f, -30.0f}, &secret, &SecretSettings::Delete_Local_Data);
    button(world, &secret_panel, "Close_Secret", "Close", {70.0f, -30.0f}, &secret, &SecretSettings::Close);
    // A child of the root and not of the wipe panel, so the result stays readable after the wipe
    // panel is closed. It is centred at 220 with a height of 80, so its lower edge at 180 clears
    // the settings panel, whose top is at 170.
    engine::Object& notification = rect_object(world, root, "notification_panel", {420.0f, 80.0f}, {0.0f, 220.0f}, false);
    notification.add_component<engine::Image>().color = kPanelColour;
    secret.notification_panel = notification.weak();
    secret.notification_label = engine::Weak<engine::Text>(&label(world, &notification, "notification_label", "", {0.0f, 0.0f}));
    button(world, &notification, "Close_Notification", "OK", {150.0f, 0.0f}, &secret, &SecretSettings::Close_Notification_Panel);
    return p;
}

}  // namespace server_settings
