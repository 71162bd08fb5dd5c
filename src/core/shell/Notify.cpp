// Showing and closing the notification panel.
#include "core/shell/Notify.h"

#include "core/input/GazeProtocol.h"
#include "engine/callback_delegate.h"
#include "engine/singleton.h"

// Shows a message with an icon and closes it again by timer, gaze or direct call. Both public
// pop-up methods go through show, which fills the panel and sets the timer, and every way of
// closing ends in Close_Notification_Panel. A panel with an owning hotspot also gives that hotspot
// its collider back.
engine::Weak<Notify> Notify::ins;

void Notify::register_methods(engine::MethodTable& table) {
    table.add("Close_Notification_Panel", &Notify::Close_Notification_Panel);
    table.add("On_Enter", &Notify::On_Enter);
    table.add("On_Exit", &Notify::On_Exit);
}

const engine::MethodTable& Notify::methods() const { return engine::methods_of<Notify>(); }

void Notify::awake() {
    // Hotspots' own panels never take the field.
    if (generic_hotspot.get() == nullptr) engine::claim_newest(ins, *this);
}

std::string Notify::Error_Text(const std::string& error_id) {
    return "Error: plese try redownloading the story (" + error_id + ").";
}

void Notify::Pop_Up_Error(const std::string& error_id, Notification_Type type, float die_time) {
    show(Error_Text(error_id), type, die_time);
}

void Notify::Pop_The_Notification(const std::string& msg, Notification_Type type, float die_time) {
    show(msg, type, die_time);
}

void Notify::show(const std::string& text, Notification_Type type, float die_time) {
    if (engine::Object* panel = notification_panel.get()) panel->set_active(true);
    if (engine::Text* line = info_txt.get()) line->text = text;
    if (engine::RawImage* icon = icon_component.get()) {
        switch (type) {
            case Notification_Type::ERROR: icon->texture = error_texture; break;
            case Notification_Type::WARNING: icon->texture = warning_texture; break;
            case Notification_Type::INFO: icon->texture = info_texture; break;
            default: break;  // any other value keeps the icon shown before
        }
    }
    // Cancelled before the new timer is set: a 5 s message replaced after 4 s would otherwise
    // close the new one 1 s later. With a die_time of 0 or less no timer follows, and the panel
    // stays until it is closed by gaze or by a call.
    cancel_invoke("Close_Notification_Panel");
    if (die_time > 0.0f) invoke("Close_Notification_Panel", die_time);
}

void Notify::Close_Notification_Panel() {
    if (engine::Object* panel = notification_panel.get()) panel->set_active(false);
    // The cast gives null for the scene's panel, for an owner that is gone and for a component
    // that is no NotifyOwner, so these only hide the panel.
    if (auto* owner = dynamic_cast<shell::NotifyOwner*>(generic_hotspot.get()))
        if (engine::Collider* collider = owner->custom_mesh_collider_for_notify()) collider->set_enabled(true);
}

void Notify::On_Enter() {
    // A gaze action already pending is kept, and closing is then not placed.
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &Notify::Close_Notification_Panel));
}

void Notify::On_Exit() { gaze::leave(); }
