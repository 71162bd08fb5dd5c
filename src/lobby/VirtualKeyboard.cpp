// The keyboard's objects. Sizes are layout units of the sign-in canvas
// (1280 x 720, y up); keys are 36 units square on a 40-unit pitch, inside a
// panel of 420 x 300 that stands beside the sign-in panel.
#include "lobby/VirtualKeyboard.h"

#include <string>
#include <vector>

#include "engine/callback_delegate.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/rect_transform.h"
#include "lobby/OculusKeyboardAction.h"

namespace keyboard {

namespace {

const engine::Color kPanelColour = engine::Color::from_bytes(0x1E, 0x24, 0x2E);
const engine::Color kKeyColour = engine::Color::from_bytes(0x3A, 0x44, 0x55);
const engine::Color kLabelColour = engine::Color::from_bytes(0xE8, 0xEC, 0xF2);
const engine::Color kHighlight = engine::Color::from_bytes(0x2F, 0x80, 0xED);
const engine::Color kFrameColour = engine::Color::from_bytes(0x2F, 0x80, 0xED);
constexpr float kPitch = 40.0f;
constexpr float kKey = 36.0f;
constexpr engine::Vec2 kKeyboardSize{420.0f, 300.0f};

// Base of each object this code creates: the position is relative to the parent, so moving a
// container moves its keys with it. Pass active = false for parts that must start hidden, here the
// capital layout and the selection frames.
engine::Object& rect_object(engine::World& world, engine::Object* parent, const std::string& name, engine::Vec2 size,
                            engine::Vec2 position, bool active = true) {
    engine::Object& object = world.create_object(name, parent);
    auto& rect = object.add_component<engine::RectTransform>();
    rect.set_size(size);
    rect.set_anchored_position(position);
    object.set_active(active);
    return object;
}

engine::Text& text_child(engine::World& world, engine::Object* parent, const std::string& text, engine::Vec2 size,
                         engine::Vec2 position = {0.0f, 0.0f}) {
    auto& label = rect_object(world, parent, "label", size, position).add_component<engine::Text>();
    label.text = text;
    label.color = kLabelColour;
    label.font_size = 16;
    label.alignment = engine::TextAnchor::MiddleCenter;
    label.word_wrap = false;
    return label;
}

// The layout is flat, so the box gets a nominal depth of 1 to give pointer rays some volume to
// hit.
void add_collider(engine::Object& object, engine::Vec2 size) {
    auto& collider = object.add_component<engine::BoxCollider>();
    collider.size = {size.x, size.y, 1.0f};
}

struct Builder {
    engine::World& world;
    std::shared_ptr<const KeyboardServices> services;
    std::vector<engine::Object*>& keys;

    // A key named `name` showing `caption`; a space key's first child is its bar.
    engine::Object& key(engine::Object* parent, const std::string& name, const std::string& caption,
                        engine::Vec2 position, float width = kKey) {
        engine::Object& object = rect_object(world, parent, name, {width, kKey}, position);
        object.add_component<engine::Image>().color = kKeyColour;
        if (name == "space") {
            // The bar along the key's foot, the caption above it.
            engine::Object& bar = rect_object(world, &object, "bar", {width - 12.0f, 4.0f}, {0.0f, -13.0f});
            bar.add_component<engine::Image>().color = engine::Color::white();
            text_child(world, &object, caption, {width, kKey - 8.0f}, {0.0f, 4.0f});
        } else {
            text_child(world, &object, caption, {width, kKey});
        }
        add_collider(object, {width, kKey});
        // The controller ray highlights a "Letter"'s first child and types it on a click.
        object.set_tag("Letter");
        object.add_component<OculusKeyboardAction>(services);
        auto& trigger = object.add_component<engine::EventTrigger>();
        engine::Weak<engine::Object> self = object.weak();
        // The gaze types by its fill, a click by itself: a mouse resting on a key types nothing.
        trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate::unbound([self] {
                        if (OnLetterGaze* k = OnLetterGaze::ins.get()) k->On_Enter(self.get());
                    }));
        trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate::unbound([] {
                        if (OnLetterGaze* k = OnLetterGaze::ins.get()) k->On_Exit();
                    }));
        trigger.add(engine::PointerEvent::Click, Callback_Delegate::unbound([self] {
                        if (OnLetterGaze* k = OnLetterGaze::ins.get()) k->When_Touch(self.get());
                    }));
        keys.push_back(&object);
        return object;
    }

    // One row of single-character keys, centred, `y` from the keyboard's centre.
    void row(engine::Object* parent, const std::string& letters, float y) {
        // Half the span between the first and last key centres, negated. Ten letters give -(10 -
        // 1) * 40 / 2 = -180, so the centres run from -180 to 180; seven letters run from -120 to
        // 120. The size is cast to float before the subtraction, so an empty string cannot wrap
        // around and simply adds no keys.
        const float left = -(static_cast<float>(letters.size()) - 1.0f) * kPitch / 2.0f;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const std::string letter(1, letters[i]);
            key(parent, letter, letter, {left + static_cast<float>(i) * kPitch, y});
        }
    }
};

template <typename Selector>
Selector& selector(engine::World& world, engine::InputField* field, std::shared_ptr<const KeyboardServices> services) {
    engine::Object& object = field->object();
    auto& component = object.add_component<Selector>(std::move(services));
    component.bg = engine::Weak<engine::Image>(object.get_component<engine::Image>());
    component.default_color = engine::Color::white();
    component.highlit_color = engine::Color::from_bytes(0xDC, 0xE8, 0xFF);
    // The frame: a bar under the field, shown while it is the keyboard's target.
    engine::Object& frame = rect_object(world, &object, "select_frame", {300.0f, 4.0f}, {0.0f, -20.0f}, false);
    frame.add_component<engine::Image>().color = kFrameColour;
    component.select_frame = frame.weak();
    add_collider(object, {300.0f, 36.0f});
    auto& trigger = object.add_component<engine::EventTrigger>();
    engine::Weak<Selector> self(&component);
    trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate::unbound([self] {
                    if (Selector* s = self.get()) s->Select_input_Field();
                }));
    trigger.add(engine::PointerEvent::Click, Callback_Delegate::unbound([self] {
                    if (Selector* s = self.get()) s->Tap_To_Select();
                }));
    return component;
}

}  // namespace

// Depth-first search below the root, hidden layouts included. The panel's own buttons are not
// under the root, so "SignIn" gives the keyboard's key and not the panel's button. Returns null
// when nothing matches or the keyboard was not built.
engine::Object* VirtualKeyboard::key(std::string_view name) const {
    if (root == nullptr) return nullptr;
    engine::Object* found = nullptr;
    std::vector<engine::Object*> stack{root};
    while (!stack.empty() && found == nullptr) {
        engine::Object* o = stack.back();
        stack.pop_back();
        // The name alone is not enough: containers and labels are in the same tree, and only real
        // keys carry OculusKeyboardAction.
        if (o->name() == name && o->get_component<OculusKeyboardAction>() != nullptr) found = o;
        // Pushed in reverse so the stack pops children in their natural order, and the first match
        // in tree order wins.
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    return found;
}

VirtualKeyboard build_virtual_keyboard(engine::World& world, const signin::SignInPanel& panel,
                                       std::shared_ptr<const KeyboardServices> services) {
    VirtualKeyboard k;
    if (!services) services = std::make_shared<const KeyboardServices>();
    engine::Object* parent = panel.user_login_panel;
    // Beside the panel, its top level with the panel's.
    const auto* panel_rect = parent ? parent->get_component<engine::RectTransform>() : nullptr;
    const float panel_height = panel_rect ? panel_rect->rect_height() : kKeyboardSize.y;
    engine::Object& root = rect_object(world, parent, "Keyboard", {kKeyboardSize.x, kKeyboardSize.y},
                                       {signin::kKeyboardX, (panel_height - kKeyboardSize.y) / 2.0f});
    engine::Image& back = root.add_component<engine::Image>();
    back.color = kPanelColour;
    k.root = &root;
    // Coloured with the sign-in panel it stands beside.
    if (panel.templating) panel.templating->primary_images.emplace_back(&back);

    auto& line = rect_object(world, &root, "keyboard_message", {400.0f, 24.0f}, {0.0f, 130.0f});
    k.message = &line.add_component<engine::Text>();
    k.message->color = kLabelColour;

    std::vector<engine::Object*> keys;
    Builder b{world, services, keys};
    k.num_keyboard = &rect_object(world, &root, "num_keyboard", {400.0f, 40.0f}, {0.0f, 95.0f});
    b.row(k.num_keyboard, "1234567890", 0.0f);
    k.letter_keyboard = &rect_object(world, &root, "letter_keyboard", {400.0f, 120.0f}, {0.0f, 15.0f});
    b.row(k.letter_keyboard, "qwertyuiop", 40.0f);
    b.row(k.letter_keyboard, "asdfghjkl", 0.0f);
    b.row(k.letter_keyboard, "zxcvbnm", -40.0f);
    k.capital_letter_keyboard = &rect_object(world, &root, "capital_letter_keyboard", {400.0f, 120.0f}, {0.0f, 15.0f}, false);
    b.row(k.capital_letter_keyboard, "QWERTYUIOP", 40.0f);
    b.row(k.capital_letter_keyboard, "ASDFGHJKL", 0.0f);
    b.row(k.capital_letter_keyboard, "ZXCVBNM", -40.0f);
    // The layout keys sit beside the bottom letter row in each layout.
    b.key(k.letter_keyboard, "capitals", "ABC", {-160.0f, -40.0f}, 36.0f);
    b.key(k.capital_letter_keyboard, "lowercase", "abc", {-160.0f, -40.0f}, 36.0f);
    // The row that always stays: "123" leaves the digits alone, "abc" brings
    // the letters back (the digits row shows in every layout).
    engine::Object& controls = rect_object(world, &root, "controls", {400.0f, 40.0f}, {0.0f, -85.0f});
    b.key(&controls, "num", "123", {-180.0f, 0.0f});
    b.key(&controls, "lowercase", "abc", {-140.0f, 0.0f});
    b.key(&controls, "@", "@", {-100.0f, 0.0f});
    b.key(&controls, "space", "space", {-20.0f, 0.0f}, 116.0f);
    b.key(&controls, ".", ".", {60.0f, 0.0f});
    b.key(&controls, "-", "-", {100.0f, 0.0f});
    b.key(&controls, "del", "del", {140.0f, 0.0f});
    b.key(&controls, "clear", "clr", {180.0f, 0.0f});
    // The last row spans the keyboard as the rows above do (x -200 to 200).
    b.key(&root, "RemeberMeToggle", "Remember", {-139.0f, -125.0f}, 122.0f);
    b.key(&root, "AutoLoginToggle", "Auto", {-29.0f, -125.0f}, 90.0f);
    b.key(&root, "SignIn", "Sign In", {111.0f, -125.0f}, 178.0f);

    // The sign-in panel's own buttons answer the controller by these names.
    for (auto [button, name] : {std::pair{panel.sign_in_btn, "SignIn"}, std::pair{panel.signing_in_label, "CancelSigningIn"},
                                std::pair{panel.sign_out_btn, "Sign_Out"}}) {
        // On the button itself: a child over it would take the mouse's clicks.
        if (button == nullptr) continue;
        const auto* rect = button->get_component<engine::RectTransform>();
        const engine::Vec2 size = rect ? engine::Vec2{rect->rect_width(), rect->rect_height()} : engine::Vec2{100.0f, 40.0f};
        if (!button->get_component<engine::Collider>()) add_collider(*button, size);
        button->add_component<OculusKeyboardAction>(services).acts_as = name;
        k.controller_buttons.push_back(button);
    }

    auto& keyboard_object = rect_object(world, &root, "OnLetterGaze", {0.0f, 0.0f}, {0.0f, 0.0f});
    k.keys = &keyboard_object.add_component<OnLetterGaze>(services);
    k.keys->letter_keyboard = k.letter_keyboard->weak();
    k.keys->capital_letter_keyboard = k.capital_letter_keyboard->weak();
    k.keys->num_keyboard = k.num_keyboard->weak();
    k.keys->default_color = kKeyColour;
    k.keys->letter_highlit_color = kHighlight;
    k.keys->automatic_templating = engine::Weak<AutomaticTemplating>(panel.templating);

    k.login = &keyboard_object.add_component<GearVRLogin>(services);
    k.login->message = engine::Weak<engine::Text>(k.message);
    if (panel.password) k.password = &selector<PasswordIF>(world, panel.password, services);
    if (panel.name) k.name = &selector<NameIF>(world, panel.name, services);
    if (panel.client) k.client = &selector<ClientIF>(world, panel.client, services);
    if (k.password) k.password->password_IF = engine::Weak<engine::InputField>(panel.password);
    if (k.name) k.name->name_IF = engine::Weak<engine::InputField>(panel.name);
    if (k.client) k.client->client_IF = engine::Weak<engine::InputField>(panel.client);
    return k;
}

}  // namespace keyboard
