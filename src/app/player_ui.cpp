/*
 * Makes the notification's object a scaled canvas and places its card, adding only the components
 * that are missing, so a second call is harmless.
 */
#include "app/player_ui.h"

#include "core/input/canvas_view_mode.h"
#include "engine/canvas.h"
#include "engine/object.h"
#include "engine/rect_transform.h"

namespace app {

namespace {

// Over the scene's other overlays, under the reticle.
constexpr int kNotificationSortingOrder = 50;
constexpr float kCardY = -230.0f;

}  // namespace

void show_notification_on_screen(Notify& notify) {
    engine::Object& root = notify.object();
    if (!root.get_component<engine::RectTransform>()) root.add_component<engine::RectTransform>();
    // A canvas that is already there keeps its own sorting order and scaling.
    if (!root.get_component<engine::Canvas>()) {
        engine::Canvas& canvas = root.add_component<engine::Canvas>();
        canvas.sorting_order = kNotificationSortingOrder;
        input::use_screen_scaling(canvas);
    }
    // Without a panel, or without a rect on it, nothing is moved.
    if (engine::Object* panel = notify.notification_panel.get())
        if (auto* rect = panel->get_component<engine::RectTransform>()) rect->set_anchored_position({0.0f, kCardY});
}

}  // namespace app
