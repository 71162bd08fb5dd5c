// Building the sign-in panels. Colours of the built-in look: the lobby's
// defaults that a template leaves in place when it names no colour.
#include "lobby/SignInPanel.h"

#include "engine/event_trigger.h"
#include "engine/rect_transform.h"
#include "lobby/window_placement.h"

namespace signin {

namespace {

const engine::Color kPanelColour = engine::Color::from_bytes(0x1E, 0x24, 0x2E);
const engine::Color kButtonColour = engine::Color::from_bytes(0x2F, 0x80, 0xED);
const engine::Color kCaptionColour = engine::Color::from_bytes(0xE8, 0xEC, 0xF2);
const engine::Color kFieldTextColour = engine::Color::from_bytes(0x1E, 0x24, 0x2E);
constexpr float kLayoutHeight = 720.0f;

// Positions are the centre of each rectangle from its parent's centre, in the
// layout units of a 1280 x 720 canvas, y up.
engine::Object& child(engine::World& world, engine::Object* parent, const std::string& name, engine::Vec2 size,
                      bool active = true, engine::Vec2 position = {0.0f, 0.0f}) {
    // The base of each widget here: the world creates the object, and the reference returned is
    // used to add components to it. The activity flag is set last, after the rectangle has its
    // size and place. A position is relative to the parent, so moving a panel moves its contents
    // with it.
    engine::Object& object = world.create_object(name, parent);
    auto& rect = object.add_component<engine::RectTransform>();
    rect.set_size(size);
    rect.set_anchored_position(position);
    object.set_active(active);
    return object;
}

// A rectangle over the whole of its parent, however large the window makes it.
engine::Object& cover(engine::World& world, engine::Object* parent, const std::string& name, bool active = true) {
    engine::Object& object = child(world, parent, name, {0.0f, 0.0f}, active);
    lobby_layout::cover_parent(object);
    return object;
}

// A rectangle at `position` of the 1280 x 720 layout hanging from the window's top.
engine::Object& hung(engine::World& world, engine::Object* parent, const std::string& name, engine::Vec2 size,
                     bool active, engine::Vec2 position) {
    engine::Object& object = child(world, parent, name, size, active);
    lobby_layout::hang(object, position, kLayoutHeight);
    return object;
}

// The text gets an object of its own, so a caption can lie over a button that carries an Image.
// The returned reference lets a caller go on to change the label, as centred does.
engine::Text& caption(engine::World& world, engine::Object* parent, const std::string& name, const std::string& text,
                      engine::Vec2 position = {0.0f, 0.0f}, engine::Vec2 size = {300.0f, 24.0f}) {
    auto& label = child(world, parent, name, size, true, position).add_component<engine::Text>();
    label.text = text;
    label.color = kCaptionColour;
    return label;
}

// A collider over the control's whole rectangle, so a gaze or controller ray
// anywhere on it hits (a unit box would be a dot on a canvas in pixels).
engine::BoxCollider& fitted_collider(engine::Object& object) {
    // The size is copied from the rectangle once, so the rectangle must be sized before this call,
    // and a later resize needs the collider set again. For a 300 x 44 button the box becomes 300 x
    // 44 x 1. An object without a RectTransform keeps the collider's default size.
    auto& collider = object.add_component<engine::BoxCollider>();
    if (const auto* rect = object.get_component<engine::RectTransform>()) {
        const engine::Vec2 size = rect->rect_size();
        collider.size = {size.x, size.y, 1.0f};
    }
    return collider;
}

// A field is a white box with a child Text for its content. The object itself carries the Image,
// the InputField and the collider, so a press anywhere on the box reaches the input.
engine::InputField& field(engine::World& world, engine::Object* parent, const std::string& name,
                          engine::ContentType type, engine::Vec2 position) {
    auto& object = child(world, parent, name, {300.0f, 36.0f}, true, position);
    object.add_component<engine::Image>().color = engine::Color::white();
    auto& input = object.add_component<engine::InputField>();
    input.content_type = type;
    input.character_limit = 256;
    // What the field holds (masked for the password), inset from its edges.
    auto& shown = child(world, &object, "Text", {284.0f, 36.0f}).add_component<engine::Text>();
    // Dark text, because the pale caption colour would hardly show on the white box. The child is
    // 284 wide in a 300 wide field, which leaves 8 units free at each side.
    shown.color = kFieldTextColour;
    shown.font_size = 18;
    shown.alignment = engine::TextAnchor::MiddleLeft;
    // Without wrapping, a long entry stays on one line instead of breaking inside the 36 unit high
    // box.
    shown.word_wrap = false;
    // Ties the input to the Text that displays it; the two are separate components on separate
    // objects.
    input.text_component = engine::Weak<engine::Text>(shown);
    // Pressing the field gives it the typed text.
    fitted_collider(object);
    return input;
}

// The mark a toggle shows while it is on.
engine::Weak<engine::Object> check_mark(engine::World& world, engine::Object& toggle) {
    // The mark is 14 units in a 24 unit box, so 5 units of white stay visible around it. It is
    // returned as a weak reference for the toggle's graphic.
    engine::Object& mark = child(world, &toggle, "Checkmark", {14.0f, 14.0f});
    mark.add_component<engine::Image>().color = kButtonColour;
    return mark.weak();
}

// Returns the same label it was given, so it can wrap a caption call in place. Taking the address
// of the result, as for last_login_label, gives the component in the world and not a temporary.
engine::Text& centred(engine::Text& label) {
    label.alignment = engine::TextAnchor::MiddleCenter;
    return label;
}

}  // namespace

SignInPanel build_sign_in_panel(engine::World& world, engine::Object* parent, SignInServices services,
                                const SignInPanelOptions& options) {
    SignInPanel p;
    // Over the whole canvas it is built in; on its own, the layout's size.
    const bool in_canvas = parent != nullptr && parent->get_component<engine::RectTransform>() != nullptr;
    engine::Object& root = in_canvas ? cover(world, parent, "SignIn") : child(world, parent, "SignIn", {1280.0f, kLayoutHeight});

    auto& templating_object = child(world, &root, "AutomaticTemplating", {0.0f, 0.0f});
    // The logo hangs from the top of the window in the box a template's logo
    // is fitted into, clear of the panels below it. It draws nothing until a
    // logo is applied (AutomaticTemplating), but its place takes the taps that
    // open the hidden settings from the first start on.
    auto& logo_object = child(world, &root, "logo", {kLogoBox.x, kLogoBox.y});
    lobby_layout::pin(logo_object, {0.5f, 1.0f}, {0.0f, kLogoTop});
    p.logo = &logo_object.add_component<engine::RawImage>();

    // The online panel and the keyboard it carries stand side by side as one
    // pair centred under the logo: the panel on the left, the keyboard right.
    engine::Object& panel =
        hung(world, &root, "user_login_panel", {420.0f, 480.0f}, false, {kSignInPanelX, kSignInPanelY});
    p.user_login_panel = &panel;
    auto& panel_image = panel.add_component<engine::Image>();
    panel_image.color = kPanelColour;
    p.client_label = &caption(world, &panel, "client_label", "Client", {0.0f, 200.0f});
    p.client = &field(world, &panel, "client_input_field", engine::ContentType::Standard, {0.0f, 168.0f});
    p.name_label = &caption(world, &panel, "name_label", "User name", {0.0f, 128.0f});
    p.name = &field(world, &panel, "name_input", engine::ContentType::Standard, {0.0f, 96.0f});
    p.password_label = &caption(world, &panel, "password_label", "Password", {0.0f, 56.0f});
    p.password = &field(world, &panel, "password", engine::ContentType::Password, {0.0f, 24.0f});
    auto& remember_object = child(world, &panel, "remember_me_toggle", {24.0f, 24.0f}, true, {-138.0f, -24.0f});
    remember_object.add_component<engine::Image>().color = engine::Color::white();
    p.remember_me = &remember_object.add_component<engine::Toggle>();
    p.remember_me->set_without_notify(false);
    p.remember_me->graphic = check_mark(world, remember_object);
    caption(world, &panel, "remember_me_caption", "Remember me", {18.0f, -24.0f}, {264.0f, 24.0f});
    auto& auto_object = child(world, &panel, "auto_login_toggle", {24.0f, 24.0f}, true, {-138.0f, -60.0f});
    auto_object.add_component<engine::Image>().color = engine::Color::white();
    p.auto_login = &auto_object.add_component<engine::Toggle>();
    p.auto_login->set_without_notify(false);
    p.auto_login->graphic = check_mark(world, auto_object);
    caption(world, &panel, "auto_login_caption", "Sign in automatically", {18.0f, -60.0f}, {264.0f, 24.0f});
    engine::Object& button = child(world, &panel, "sign_in_btn", {300.0f, 44.0f}, true, {0.0f, -120.0f});
    p.sign_in_btn = &button;
    auto& button_image = button.add_component<engine::Image>();
    button_image.color = kButtonColour;
    centred(caption(world, &button, "sign_in_caption", "Sign In", {0.0f, 0.0f}, {300.0f, 44.0f}));
    p.sign_in_col = &fitted_collider(button);
    engine::Object& signing = child(world, &panel, "signing_in_label", {300.0f, 44.0f}, false, {0.0f, -120.0f});
    p.signing_in_label = &signing;
    centred(caption(world, &signing, "signing_in_caption", "Signing in... (select to cancel)", {0.0f, 0.0f},
                    {400.0f, 44.0f}));
    p.cancel_col = &fitted_collider(signing);
    p.cancel_col->set_enabled(false);
    // Two lines' room under the button, inside the panel: a long message
    // (an error with its address) wraps, and shrinks when two lines are not enough.
    auto& line = child(world, &panel, "message_label", {400.0f, 52.0f}, true, {0.0f, -190.0f});
    p.message_label = &line.add_component<engine::Text>();
    p.message_label->color = kCaptionColour;
    p.message_label->best_fit = true;
    centred(*p.message_label);
    p.message_anim = &line.add_component<engine::Animator>();

    engine::Object& offline =
        hung(world, &root, "offline_login_panel", {420.0f, 300.0f}, false, {0.0f, kSignInPanelY});
    p.offline_login_panel = &offline;
    offline.add_component<engine::Image>().color = kPanelColour;
    p.last_login_label = &centred(caption(world, &offline, "last_login_label", "", {0.0f, 60.0f}, {380.0f, 120.0f}));
    p.offline_signin_button = &child(world, &offline, "offline_signin_button", {300.0f, 44.0f}, true, {0.0f, -90.0f});
    p.offline_signin_button->add_component<engine::Image>().color = kButtonColour;
    centred(caption(world, p.offline_signin_button, "offline_signin_caption", "Sign In Offline", {0.0f, 0.0f},
                    {300.0f, 44.0f}));

    p.loading_panel = &cover(world, &root, "loading_panel", false);
    lobby_layout::hang(centred(caption(world, p.loading_panel, "loading_caption", "Loading...")).object(), {0.0f, 0.0f},
                       kLayoutHeight);
    // The signed-in lobby: its heading in the window's top-left corner (shown
    // with the stories, never over the sign-in), the notices in the middle.
    p.stories_panel = &cover(world, &root, "stories_panel", false);
    engine::Text& heading = caption(world, p.stories_panel, "stories_heading", "Stories", {0.0f, 0.0f}, {360.0f, 48.0f});
    heading.font_size = 34;
    heading.word_wrap = false;
    lobby_layout::pin(heading.object(), {0.0f, 1.0f}, {40.0f, 12.0f});
    p.no_stories_label = &hung(world, p.stories_panel, "no_stories_label", {400.0f, 24.0f}, false, {0.0f, 0.0f});
    centred(p.no_stories_label->add_component<engine::Text>()).text = "No stories downloaded";
    p.no_stories_assigned_label =
        &hung(world, p.stories_panel, "no_stories_assigned_label", {400.0f, 24.0f}, false, {0.0f, 0.0f});
    centred(p.no_stories_assigned_label->add_component<engine::Text>()).text = "No stories assigned";
    // In the window's top-right corner, apart from the logo and the stories.
    p.sign_out_btn = &child(world, &root, "sign_out_btn", {160.0f, 40.0f}, false);
    lobby_layout::pin(*p.sign_out_btn, {1.0f, 1.0f}, {20.0f, 20.0f});
    p.sign_out_btn->add_component<engine::Image>().color = kButtonColour;
    centred(caption(world, p.sign_out_btn, "sign_out_caption", "Sign Out", {0.0f, 0.0f}, {160.0f, 40.0f}));

    const std::string logo_folder = services.data_folder.empty() ? std::string() : services.data_folder + "/Zarn360Data/ClientLogos";
    auto& templating = templating_object.add_component<AutomaticTemplating>(logo_folder, [] {
        const UserLogin* login = UserLogin::ins.get();
        return login ? login->current_template.guid : std::string();
    });
    p.templating = &templating;
    templating.logo = p.logo;
    templating.primary_images = {engine::Weak<engine::Image>(&panel_image),
                                 engine::Weak<engine::Image>(offline.get_component<engine::Image>())};
    templating.primary_texts = {p.client_label, p.name_label, p.password_label, p.last_login_label};
    templating.secondary_images = {engine::Weak<engine::Image>(&button_image),
                                   engine::Weak<engine::Image>(p.offline_signin_button->get_component<engine::Image>()),
                                   engine::Weak<engine::Image>(p.sign_out_btn->get_component<engine::Image>())};
    for (auto* object : {&button, p.offline_signin_button, p.sign_out_btn}) {
        if (auto* text = object->get_component_in_children<engine::Text>(true)) templating.secondary_texts.emplace_back(text);
    }
    templating.primary_default_images = kPanelColour;
    templating.primary_default_texts = kCaptionColour;
    templating.secondary_default_images = kButtonColour;
    templating.secondary_default_texts = engine::Color::white();

    auto& login = child(world, &root, "UserLogin", {0.0f, 0.0f}).add_component<UserLogin>(std::move(services));
    p.login = &login;
    login.client_url = options.client_url;
    login.offline_days_login_treshold = options.offline_days_login_treshold;
    login.hard_coded_version = options.hard_coded_version;
    login.hard_coded_domain = options.hard_coded_domain;
    login.name_input = p.name;
    login.password = p.password;
    login.client_input_field = p.client;
    login.name_label = p.name_label;
    login.password_label = p.password_label;
    login.message_label = p.message_label;
    login.client_label = p.client_label;
    login.message_label_anim = p.message_anim;
    login.user_login_panel = p.user_login_panel;
    login.remember_me_toggle = p.remember_me;
    login.auto_login_toggle = p.auto_login;
    login.stories_panel = p.stories_panel;
    login.no_stories_assigned_label = p.no_stories_assigned_label;
    login.loading_panel = p.loading_panel;
    login.offline_login_panel = p.offline_login_panel;
    login.no_stories_label = p.no_stories_label;
    login.sign_out_btn = p.sign_out_btn;
    login.sign_in_btn = p.sign_in_btn;
    login.signing_in_label = p.signing_in_label;
    login.sign_in_btn_col = engine::Weak<engine::Collider>(p.sign_in_col);
    login.cencel_sign_in_col = engine::Weak<engine::Collider>(p.cancel_col);
    login.last_login_label = p.last_login_label;
    login.offline_signin_button = p.offline_signin_button;

    // Mouse and touch: pressing a control runs what it stands for.
    auto on_click = [](engine::Object& object, Callback_Delegate action) {
        if (!object.get_component<engine::Collider>()) fitted_collider(object);
        object.add_component<engine::EventTrigger>().add(engine::PointerEvent::Click, std::move(action));
    };
    on_click(button, Callback_Delegate(login, &UserLogin::Sign_In));
    on_click(signing, Callback_Delegate(login, &UserLogin::Cancel_Sign_In));
    on_click(remember_object, Callback_Delegate(*p.remember_me, &engine::Toggle::toggle));
    on_click(auto_object, Callback_Delegate(*p.auto_login, &engine::Toggle::toggle));
    on_click(*p.offline_signin_button, Callback_Delegate(login, &UserLogin::Offline_Login));
    on_click(*p.sign_out_btn, Callback_Delegate(login, &UserLogin::Sign_Out));
    // The gaze selects these two by dwelling on them (the pointers that may dwell).
    for (auto [object, enter] : {std::pair{p.offline_signin_button, &UserLogin::On_Enter_Offline_Login},
                                 std::pair{p.sign_out_btn, &UserLogin::On_Sign_Out_Hover}}) {
        auto* trigger = object->get_component<engine::EventTrigger>();
        trigger->add(engine::PointerEvent::GazeEnter, Callback_Delegate(login, enter));
        trigger->add(engine::PointerEvent::GazeExit, Callback_Delegate(login, &UserLogin::On_Exit_Any));
    }
    return p;
}

}  // namespace signin
