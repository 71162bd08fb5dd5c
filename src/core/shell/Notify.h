// The notification panel: an icon and one line of text, shown by
// Pop_Up_Error / Pop_The_Notification and closed by gaze. One serves the scene
// (`ins`); every hotspot carries its own. The panel's objects are made by
// notification_prefab.h.
#pragma once

#include <string>
#include <utility>

#include "engine/collider.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"

enum class Notification_Type { INFO = 0, WARNING = 1, ERROR = 2 };

namespace shell {

// The side of a hotspot that its own panel uses: the polygon hotspot's mesh
// collider, switched off while its pop-up is open and enabled again when the
// panel closes. The hotspot component implements it; nullptr when it has none.
class NotifyOwner {
public:
    virtual ~NotifyOwner() = default;
    virtual engine::Collider* custom_mesh_collider_for_notify() const = 0;
};

}  // namespace shell

class Notify : public engine::Component {
public:
    // The scene's panel: the newest panel without `generic_hotspot`.
    static engine::Weak<Notify> ins;

    Notify() = default;
    // A hotspot's own panel: the owner is known before the panel wakes, also
    // when it is added to a live scene and wakes at once.
    explicit Notify(engine::Weak<engine::Component> owner) : generic_hotspot(std::move(owner)) {}

    // Set on the component (the prefab and the hotspot builders wire them).
    // The hotspot owning this panel (a component that is a shell::NotifyOwner);
    // empty for the scene's panel. Given to the constructor, as it decides at
    // waking whether the panel takes `ins`.
    engine::Weak<engine::Component> generic_hotspot;
    engine::Weak<engine::Object> notification_panel;  // shown and hidden
    engine::TextureHandle info_texture;
    engine::TextureHandle warning_texture;
    engine::TextureHandle error_texture;
    engine::Weak<engine::RawImage> icon_component;
    engine::Weak<engine::Text> info_txt;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // "Error: plese try redownloading the story (" + error_id + ")."
    static std::string Error_Text(const std::string& error_id);

    // Shows the error text with the icon of `type`; closes after `die_time`
    // seconds when it is above 0. A close scheduled by an earlier message is
    // cancelled, so a new message always stays its own time.
    void Pop_Up_Error(const std::string& error_id, Notification_Type type, float die_time);
    // The same panel with `msg` as its text.
    void Pop_The_Notification(const std::string& msg, Notification_Type type, float die_time);
    // Hides the panel; a polygon hotspot's collider is enabled again.
    void Close_Notification_Panel();
    // Gaze: close when nothing else is pending (set when free); exit clears.
    void On_Enter();
    void On_Exit();

protected:
    void awake() override;

private:
    void show(const std::string& text, Notification_Type type, float die_time);
};
