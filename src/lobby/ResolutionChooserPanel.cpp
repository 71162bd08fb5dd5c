// The resolution chooser's panel, laid out on the lobby's 1280 x 720 canvas:
// framed, over the middle of the story preview it opens from.
#include "lobby/ResolutionChooserPanel.h"

#include "engine/callback_delegate.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "lobby/window_placement.h"

namespace downloads {

namespace {

const engine::Color kPanelColour = engine::Color::from_bytes(0x1E, 0x24, 0x2E);
const engine::Color kButtonColour = engine::Color::from_bytes(0x2F, 0x80, 0xED);
const engine::Color kCaptionColour = engine::Color::from_bytes(0xE8, 0xEC, 0xF2);
const engine::Color kWarningColour = engine::Color::from_bytes(0xFF, 0xB0, 0x20);
const engine::Color kFrameColour = engine::Color::from_bytes(0x5A, 0x66, 0x7A);

// The panel's place: over the middle of the preview strip (1280 x 720 units).
constexpr engine::Vec2 kPanelSize{420.0f, 390.0f};
constexpr float kPanelY = -47.0f;
constexpr float kFrame = 3.0f;

// The rectangle is added here, so callers can fetch it without a null check. A null parent is
// allowed and gives an unattached object, as the row template needs.
engine::Object& child(engine::World& world, engine::Object* parent, const std::string& name, engine::Vec2 size,
                      engine::Vec2 position = {0.0f, 0.0f}) {
    engine::Object& object = world.create_object(name, parent);
    auto& rect = object.add_component<engine::RectTransform>();
    rect.set_size(size);
    rect.set_anchored_position(position);
    return object;
}

engine::Text& caption(engine::World& world, engine::Object* parent, const std::string& name, const std::string& text,
                      engine::Vec2 position, engine::Vec2 size, engine::Color colour = kCaptionColour) {
    auto& label = child(world, parent, name, size, position).add_component<engine::Text>();
    label.text = text;
    label.color = colour;
    label.font_size = 18;
    label.alignment = engine::TextAnchor::MiddleCenter;
    return label;
}

// The gaze hands the action to the reticle, a click runs it at once.
void add_handlers(engine::Object& object, engine::Vec2 size, std::function<void()> gaze, std::function<void()> click) {
    auto& collider = object.add_component<engine::BoxCollider>();
    collider.size = {size.x, size.y, 1.0f};
    auto& trigger = object.add_component<engine::EventTrigger>();
    trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate::bound_to(object, std::move(gaze)));
    trigger.add(engine::PointerEvent::Click, Callback_Delegate::bound_to(object, std::move(click)));
}

}  // namespace

DownloadRessolutionSwitch& build_resolution_chooser(engine::World& world, engine::Object* parent, ChooserHooks hooks) {
    engine::Object& root = child(world, parent, "DownloadRessolutionSwitch", {1280.0f, 720.0f});
    auto& chooser = root.add_component<DownloadRessolutionSwitch>(std::move(hooks));

    // A light frame round the panel sets it apart from the preview under it.
    // In the lobby's 1280 x 720 layout, which hangs from the window's top as
    // the preview strip does (the root is the chooser's canvas: the window).
    engine::Object& panel = child(world, &root, "panel", kPanelSize);
    lobby_layout::hang(panel, {0.0f, kPanelY}, 720.0f);
    panel.add_component<engine::Image>().color = kFrameColour;
    child(world, &panel, "back", {kPanelSize.x - 2.0f * kFrame, kPanelSize.y - 2.0f * kFrame})
        .add_component<engine::Image>()
        .color = kPanelColour;
    caption(world, &panel, "title", "Choose a resolution", {0.0f, 165.0f}, {300.0f, 28.0f});
    // The list area: rows hang from its top edge (first row 90 below it).
    engine::Object& content = child(world, &panel, "content", {300.0f, 0.0f}, {0.0f, 170.0f});
    auto& content_rect = *content.get_component<engine::RectTransform>();
    content_rect.pivot = {0.5f, 1.0f};
    engine::Object& warning = child(world, &panel, "_4k_warning", {380.0f, 24.0f}, {0.0f, -165.0f});
    engine::Text& warning_text = warning.add_component<engine::Text>();
    warning_text.text = "4K needs a fast device and much storage";
    warning_text.color = kWarningColour;
    warning_text.font_size = 16;
    warning_text.alignment = engine::TextAnchor::MiddleCenter;
    engine::Object& close = child(world, &panel, "close", {40.0f, 40.0f}, {180.0f, 165.0f});
    close.add_component<engine::Image>().color = kButtonColour;
    caption(world, &close, "close_caption", "X", {0.0f, 0.0f}, {40.0f, 40.0f});
    engine::Weak<DownloadRessolutionSwitch> self(chooser);
    add_handlers(
        close, {40.0f, 40.0f},
        [self] {
            if (DownloadRessolutionSwitch* c = self.get()) c->On_Gaze_Close_Panel();
        },
        [self] {
            if (DownloadRessolutionSwitch* c = self.get()) c->Close();
        });
    panel.set_active(false);

    chooser.panel = &panel;
    chooser.content = &content_rect;
    chooser._4k_warning = &warning;
    chooser.thumb_template = [](engine::World& w) -> engine::Object& {
        const engine::Vec2 size{300.0f, 55.0f};
        engine::Object& button = child(w, nullptr, "ressolution_thumb", size);
        // Rows are placed from the list's top edge, which stays put as the list grows.
        auto& row = *button.get_component<engine::RectTransform>();
        row.anchor_min = {0.5f, 1.0f};
        row.anchor_max = {0.5f, 1.0f};
        button.add_component<engine::Image>().color = kButtonColour;
        auto& label = caption(w, &button, "label", "", {0.0f, 0.0f}, size);
        auto& thumb = button.add_component<RessolutionSwitchThumb>();
        thumb.my_recttransform = button.get_component<engine::RectTransform>();
        thumb.label = &label;
        engine::Weak<RessolutionSwitchThumb> choice(thumb);
        add_handlers(
            button, size,
            [choice] {
                if (RessolutionSwitchThumb* t = choice.get()) t->On_Gaze_Download_Panel();
            },
            [choice] {
                if (RessolutionSwitchThumb* t = choice.get()) t->Inject_New_Download_Url();
            });
        return button;
    };
    return chooser;
}

}  // namespace downloads
