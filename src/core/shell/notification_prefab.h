// Builds a notification panel's objects: the Notify component and its hidden
// panel with icon, text and a gaze collider whose pointer enter and exit run
// the panel's gaze close. Scene builders call it for the scene's panel; the
// hotspot builders call it for each hotspot's own.
#pragma once

#include "core/shell/Notify.h"
#include "engine/object.h"
#include "engine/world.h"

namespace shell {

struct NotificationIcons {
    engine::TextureHandle info;
    engine::TextureHandle warning;
    engine::TextureHandle error;
};

// "Notification" under `parent` with Notify, and its child "Panel"
// (inactive until a message shows) holding "Icon" (RawImage) and "Text".
// `owner` is the hotspot component for a hotspot's own panel, empty for the
// scene's panel (which then becomes Notify::ins when it wakes).
Notify& build_notification_panel(engine::World& world, engine::Object* parent, const NotificationIcons& icons,
                                 engine::Weak<engine::Component> owner = {});

}  // namespace shell
