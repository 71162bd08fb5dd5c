// The settings panels' objects, in the sign-in canvas's layout units.
#include "lobby/ServerSettingsPanel.h"

#include "engine/callback_delegate.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "lobby/window_placement.h"

namespace server_settings {

namespace {

// Builds two hidden panels, the server settings and the local-data wipe with its result card, as
// objects beside the sign-in panel under its parent. Small helpers make the rectangles, labels,
// fields and buttons. The builder wires them to a SettingsOpener and a SecretSettings, which get
// the same services. Clicks reach these components through weak references, and the components
// show, hide and fill the panels through weak references of their own. Order matters: siblings
// made later are drawn on top, and a component must exist before a button can target it.
const engine::Color kPanelColour = engine::Color::from_bytes(0x1E, 0x24, 0x2E);
// Also colours the card frames and the toggle's check mark, so a change here shows on more than
// the buttons.
const engine::Color kButtonColour = engine::Color::from_bytes(0x2F, 0x80, 0xED);
// The wipe panel and its result stand over the settings: a lighter card in a
// blue frame tells them apart.
const engine::Color kCardColour = engine::Color::from_bytes(0x33, 0x3D, 0x4D);

// A frame of `width` units around `card` (drawn behind it: made first, under
// the same parent) and the card's own colour.
void frame_card(engine::World& world, engine::Object& card, float width) {
    // Call this before adding anything else to the card, or the face will cover it. The anchors
    // stretch both rectangles with the card and size_delta adds to that size: with width 2, a 420
    // x 160 card gets a 424 x 164 frame, a rim of 2 on each side.
    engine::Object& frame = world.create_object(card.name() + "_frame", &card);
    auto& frame_rect = frame.add_component<engine::RectTransform>();
    frame_rect.anchor_min = {0.0f, 0.0f};
    frame_rect.anchor_max = {1.0f, 1.0f};
    frame_rect.size_delta = {2.0f * width, 2.0f * width};
    frame.add_component<engine::Image>().color = kButtonColour;
    // Made before the card's contents, so both are drawn under them: the
    // frame sticks out around the card, the face covers all but that rim.
    engine::Object& face = world.create_object(card.name() + "_face", &card);
    auto& face_rect = face.add_component<engine::RectTransform>();
    face_rect.anchor_min = {0.0f, 0.0f};
    face_rect.anchor_max = {1.0f, 1.0f};
    face_rect.size_delta = {0.0f, 0.0f};
    face.add_component<engine::Image>().color = kCardColour;
}

// Position is the offset of the rectangle's centre from its parent's centre, y up. Pass active =
// false for a panel that must stay hidden until a component opens it.
engine::Object& rect_object(engine::World& world, engine::Object* parent, const std::string& name, engine::Vec2 size,
                            engine::Vec2 position, bool active = true) {
    engine::Object& object = world.create_object(name, parent);
    auto& rect = object.add_component<engine::RectTransform>();
    rect.set_size(size);
    rect.set_anchored_position(position);
    object.set_active(active);
    return object;
}

// The settings panel covers the sign-in panel and the keyboard beside it, so
// nothing types into a field hidden under it; its fields are wide, as the keys
// they hold are long.
constexpr engine::Vec2 kPanelSize{860.0f, 480.0f};
constexpr float kLayoutHeight = 720.0f;  // the sign-in layout the panels stand in
constexpr float kFieldWidth = 640.0f;
// Left edge of the fields, -320. The toggle adds half its own width to line up with them.
constexpr float kColumnLeft = -kFieldWidth / 2.0f;

engine::Text& label(engine::World& world, engine::Object* parent, const std::string& name, const std::string& text,
                    engine::Vec2 position, engine::Vec2 size = {kFieldWidth, 24.0f}) {
    auto& t = rect_object(world, parent, name, size, position).add_component<engine::Text>();
    t.text = text;
    return t;
}

// The field's object carries the white box, the input and the collider, while a child object draws
// the text. The input reaches that child only through text_component.
engine::InputField& field(engine::World& world, engine::Object* parent, const std::string& name, engine::Vec2 position) {
    auto& object = rect_object(world, parent, name, {kFieldWidth, 32.0f}, position);
    object.add_component<engine::Image>().color = engine::Color::white();
    auto& input = object.add_component<engine::InputField>();
    input.character_limit = 2048;
    // 624 wide inside a 640 field, which leaves 8 units free at either end.
    auto& shown =
        rect_object(world, &object, "Text", {kFieldWidth - 16.0f, 32.0f}, {0.0f, 0.0f}).add_component<engine::Text>();
    shown.color = engine::Color::from_bytes(0x20, 0x20, 0x20);
    shown.alignment = engine::TextAnchor::MiddleLeft;
    // A long key stays on one line, as the field is only one line high.
    shown.word_wrap = false;
    input.text_component = engine::Weak<engine::Text>(&shown);
    // Pressing the field gives it the typed text.
    object.add_component<engine::BoxCollider>().size = {kFieldWidth, 32.0f, 1.0f};
    return input;
}

// Makes a 140 x 40 button whose click calls a member function of any component type. The target
// must already exist when the button is made.
template <typename C>
engine::Object& button(engine::World& world, engine::Object* parent, const std::string& name, const std::string& text,
                       engine::Vec2 position, C* target, void (C::*action)()) {
    constexpr engine::Vec2 size{140.0f, 40.0f};
    auto& object = rect_object(world, parent, name, size, position);
    object.add_component<engine::Image>().color = kButtonColour;
    auto& caption = rect_object(world, &object, name + "_caption", size, {0.0f, 0.0f}).add_component<engine::Text>();
    caption.text = text;
    caption.alignment = engine::TextAnchor::MiddleCenter;
    auto& collider = object.add_component<engine::BoxCollider>();
    collider.size = {size.x, size.y, 1.0f};
    // The handler keeps no plain pointer to the target: if the component is destroyed before the
    // button, a click does nothing.
    engine::Weak<C> self(target);
    object.add_component<engine::EventTrigger>().add(engine::PointerEvent::Click, Callback_Delegate::unbound([self, action] {
        if (C* c = self.get()) (c->*action)();
    }));
    return object;
}

// Returns the text it was given, so it can wrap a label call in one expression.
engine::Text& centred(engine::Text& text) {
    text.alignment = engine::TextAnchor::MiddleCenter;
    return text;
}

}  // namespace

ServerSettingsPanel build_server_settings_panel(engine::World& world, const signin::SignInPanel& sign_in,
                                                ResetServices services, const ServerSettingsOptions& options) {
    // The result holds plain pointers to objects and components living in the world. It neither
    // owns them nor keeps them alive.
    ServerSettingsPanel p;
    // Without a sign-in panel root stays null, and the objects below are created with no parent.
    engine::Object* root = sign_in.user_login_panel ? sign_in.user_login_panel->parent() : nullptr;
    // The component sits on an active object of its own, not on the panel it shows and hides, so
    // it can still take logo taps while the panel is inactive.
    auto& opener_object = rect_object(world, root, "SettingsOpener", {0.0f, 0.0f}, {0.0f, 0.0f});
    auto& opener = opener_object.add_component<SettingsOpener>(services);
    p.opener = &opener;

    engine::Object& panel = rect_object(world, root, "settings_panel", kPanelSize, {0.0f, 0.0f}, false);
    // Replaces the zero position given above with the sign-in panel's height in the layout,
    // measured from the window's top.
    lobby_layout::hang(panel, {0.0f, signin::kSignInPanelY}, kLayoutHeight);
    p.settings_panel = &panel;
    panel.add_component<engine::Image>().color = kPanelColour;
    auto& title = label(world, &panel, "settings_title", "Server settings", {0.0f, 200.0f}, {kFieldWidth, 32.0f});
    title.font_size = 22;
    label(world, &panel, "domain_label", "Server address", {0.0f, 150.0f});
    auto& domain = field(world, &panel, "domain_input_field", {0.0f, 120.0f});
    opener.ssl_label = engine::Weak<engine::Text>(&label(world, &panel, "ssl_label", "Content server key", {0.0f, 80.0f}));
    auto& ssl = field(world, &panel, "ssl_input_field", {0.0f, 50.0f});
    opener.ssl_storage_label =
        engine::Weak<engine::Text>(&label(world, &panel, "ssl_storage_label", "Storage server key", {0.0f, 10.0f}));
    auto& storage = field(world, &panel, "ssl_storage_input_field", {0.0f, -20.0f});
    auto& toggle_object =
        rect_object(world, &panel, "ignore_ssl_toggle", {24.0f, 24.0f}, {kColumnLeft + 12.0f, -66.0f});
    toggle_object.add_component<engine::Image>().color = engine::Color::white();
    auto& toggle = toggle_object.add_component<engine::Toggle>();
    // Sets the starting state without notifying; the opener's listener is added further down, once
    // its references are in place.
    toggle.set_without_notify(false);
    engine::Object& check = rect_object(world, &toggle_object, "Checkmark", {14.0f, 14.0f}, {0.0f, 0.0f});
    check.add_component<engine::Image>().color = kButtonColour;
    toggle.graphic = check.weak();
    // A click on the box ticks or clears it.
    toggle_object.add_component<engine::BoxCollider>().size = {24.0f, 24.0f, 1.0f};
    engine::Weak<engine::Toggle> ignore(&toggle);
    toggle_object.add_component<engine::EventTrigger>().add(engine::PointerEvent::Click, Callback_Delegate::unbound([ignore] {
        if (engine::Toggle* t = ignore.get()) t->toggle();
    }));
    // 604 wide and centred at 18, the caption runs from -284 to 320: 12 units right of the box and
    // flush with the fields' right edge.
    label(world, &panel, "ignore_ssl_caption", "Ignore certificate checks", {18.0f, -66.0f},
          {kFieldWidth - 36.0f, 24.0f});
    auto& error = label(world, &panel, "debug_message", "", {0.0f, -110.0f});
    error.alignment = engine::TextAnchor::MiddleCenter;
    // The button row has centres at -255, -85, 85 and 255, so 140-wide buttons stand 30 apart. The
    // place at 85 is filled later by Open_Wipe, whose target does not exist yet.
    p.save = &button(world, &panel, "Save", "Save", {-255.0f, -175.0f}, &opener, &SettingsOpener::Save_Settings);
    p.reset = &button(world, &panel, "Reset", "Reset", {-85.0f, -175.0f}, &opener, &SettingsOpener::Reset_Server_Data);
    p.close = &button(world, &panel, "Close", "Close", {255.0f, -175.0f}, &opener, &SettingsOpener::Close_Settings_Panel);

    opener.settings_panel = panel.weak();
    opener.domain_input_field = engine::Weak<engine::InputField>(&domain);
    opener.ssl_input_field = engine::Weak<engine::InputField>(&ssl);
    opener.ssl_storage_input_field = engine::Weak<engine::InputField>(&storage);
    opener.ignore_ssl_toggle = engine::Weak<engine::Toggle>(&toggle);
    opener.debug_message = engine::Weak<engine::Text>(&error);
    opener.domain = options.domain;
    opener.ssl = options.ssl;
    opener.ssl_storage = options.ssl_storage;
    // The member starts as true, so this must be set either way: an empty domain turns off storing
    // the defaults, even if keys were given.
    opener.init_save_default_server_data = !options.domain.empty();
    opener.reset_domain = options.reset_domain;
    opener.reset_ssl = options.reset_ssl;
    opener.reset_ssl_storage = options.reset_ssl_storage;
    engine::Weak<SettingsOpener> weak_opener(&opener);
    // The new value is dropped here; On_Toggle takes no argument and has to get the state from the
    // toggle itself.
    toggle.on_value_changed.add_listener([weak_opener](bool) {
        if (SettingsOpener* o = weak_opener.get()) o->On_Toggle();
    });

    // Three taps on the logo's place open the panel (a box fitted to the
    // logo's rect by the layout pass).
    if (sign_in.logo) {
        engine::Object& logo = sign_in.logo->object();
        auto& collider = logo.add_component<engine::BoxCollider>();
        // Relies on the logo object already having a RectTransform, which build_sign_in_panel adds
        // before the logo image.
        const engine::Vec2 size = logo.get_component<engine::RectTransform>()->rect_size();
        collider.size = {size.x, size.y, 1.0f};
        logo.add_component<engine::EventTrigger>().add(engine::PointerEvent::Click, Callback_Delegate::unbound([weak_opener] {
            if (SettingsOpener* o = weak_opener.get()) o->On_Click();
        }));
    }

    // The wipe panel over the sign-in pair's middle, its result just below it.
    engine::Object& secret_panel = rect_object(world, root, "secretPanel", {420.0f, 160.0f}, {0.0f, 0.0f}, false);
    // Centred 60 above the sign-in panel's centre and 160 high, the card ends 20 below that
    // centre. The result card, centred 90 below and 100 high, starts at 40 below, so 20 units lie
    // between them, 16 without the frames.
    lobby_layout::hang(secret_panel, {0.0f, signin::kSignInPanelY + 60.0f}, kLayoutHeight);
    secret_panel.add_component<engine::Image>().color = kPanelColour;
    frame_card(world, secret_panel, 2.0f);
    // Also on its own active object, apart from the panels it hides. It has to be made before the
    // buttons that call it.
    auto& secret = rect_object(world, root, "SecretSettings", {0.0f, 0.0f}, {0.0f, 0.0f}).add_component<SecretSettings>(services);
    p.secret = &secret;
    // The technician reaches the wipe panel from the hidden settings, beside Reset.
    p.wipe = &button(world, &panel, "Open_Wipe", "Wipe data", {85.0f, -175.0f}, &secret, &SecretSettings::Open);
    secret.secretPanel = secret_panel.weak();
    centred(label(world, &secret_panel, "secret_caption", "Delete all local data", {0.0f, 40.0f}, {380.0f, 24.0f}));
    // Each press ends by showing the notification panel, whether the wipe was refused because
    // someone is signed in, succeeded or failed.
    p.delete_local_data =
        &button(world, &secret_panel, "Delete_Local_Data", "Delete", {-80.0f, -30.0f}, &secret, &SecretSettings::Delete_Local_Data);
    // Hides only the wipe panel; a result still on show stays until its OK is pressed.
    button(world, &secret_panel, "Close_Secret", "Close", {80.0f, -30.0f}, &secret, &SecretSettings::Close);
    engine::Object& notification =
        rect_object(world, root, "notification_panel", {620.0f, 100.0f}, {0.0f, 0.0f}, false);
    lobby_layout::hang(notification, {0.0f, signin::kSignInPanelY - 90.0f}, kLayoutHeight);
    notification.add_component<engine::Image>().color = kPanelColour;
    frame_card(world, notification, 2.0f);
    secret.notification_panel = notification.weak();
    // The longest result takes two lines, clear of the OK button.
    engine::Text& result = label(world, &notification, "notification_label", "", {-70.0f, 0.0f}, {440.0f, 80.0f});
    result.alignment = engine::TextAnchor::MiddleLeft;
    secret.notification_label = engine::Weak<engine::Text>(&result);
    button(world, &notification, "Close_Notification", "OK", {220.0f, 0.0f}, &secret, &SecretSettings::Close_Notification_Panel);
    return p;
}

}  // namespace server_settings
