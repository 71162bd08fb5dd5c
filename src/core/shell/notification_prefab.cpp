// The notification panel's objects and their wiring.
#include "core/shell/notification_prefab.h"

#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"

namespace shell {

// Builds a root that holds Notify and a child panel that holds what is seen and gazed at, then
// hides only the child, so the component stays on an object this function leaves active. The owner
// goes in through the constructor because Notify may wake inside add_component. Notify keeps weak
// references to the panel, icon and text made here.
Notify& build_notification_panel(engine::World& world, engine::Object* parent, const NotificationIcons& icons,
                                 engine::Weak<engine::Component> owner) {
    engine::Object& root = world.create_object("Notification", parent);
    Notify& notify = root.add_component<Notify>(std::move(owner));
    notify.info_texture = icons.info;
    notify.warning_texture = icons.warning;
    notify.error_texture = icons.error;

    engine::Object& panel = world.create_object("Panel", &root);
    panel.add_component<engine::RectTransform>().size_delta = {400.0f, 120.0f};
    // The gaze pointer hits colliders only: the panel's own box takes the gaze.
    engine::BoxCollider& box = panel.add_component<engine::BoxCollider>();
    // The panel's 400 by 120 at a hundredth, with a small depth; a change to one size needs the
    // same change to the other.
    box.size = {4.0f, 1.2f, 0.05f};
    box.is_trigger = true;
    engine::EventTrigger& trigger = panel.add_component<engine::EventTrigger>();
    // The events arrive at the panel's collider, but the handlers belong to the Notify on the
    // root.
    trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate(notify, &Notify::On_Enter));
    trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate(notify, &Notify::On_Exit));

    // A dark card, the icon at its left and the message beside it.
    panel.add_component<engine::Image>().color = engine::Color::from_bytes(0x1E, 0x24, 0x2E, 0xE6);
    engine::Object& icon = world.create_object("Icon", &panel);
    auto& icon_rect = icon.add_component<engine::RectTransform>();
    icon_rect.size_delta = {64.0f, 64.0f};
    icon_rect.set_anchored_position({-152.0f, 0.0f});
    notify.icon_component = engine::Weak<engine::RawImage>(icon.add_component<engine::RawImage>());

    engine::Object& text = world.create_object("Text", &panel);
    auto& text_rect = text.add_component<engine::RectTransform>();
    text_rect.size_delta = {290.0f, 100.0f};
    // Measured from the panel's centre, the icon spans -184 to -120 and the text -103 to 187,
    // inside the panel's -200 to 200.
    text_rect.set_anchored_position({42.0f, 0.0f});
    engine::Text& line = text.add_component<engine::Text>();
    line.font_size = 20;
    line.alignment = engine::TextAnchor::MiddleLeft;
    notify.info_txt = engine::Weak<engine::Text>(line);

    notify.notification_panel = panel.weak();
    panel.set_active(false);
    return notify;
}

}  // namespace shell
