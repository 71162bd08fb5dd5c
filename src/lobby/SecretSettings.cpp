// The local-data wipe. Besides p it forgets the offline story list ("guid_"
// keys): an offline sign-in after the wipe would otherwise list stories whose
// folders are gone and fetch their documents while offline.
#include "lobby/SecretSettings.h"

#include <string>

#include "base/log.h"
#include "engine/canvas.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "lobby/UserLogin.h"

// Shows and hides the wipe panel and carries out the wipe it offers. A wipe is refused while a
// user is signed in. Otherwise it goes through the shared wipe_local_data, then removes the
// numbered offline story keys from the settings store. Refusal, success and failure all end in the
// same notification panel, which has its own close method.
SecretSettings::SecretSettings(server_settings::ResetServices services) : services_(std::move(services)) {}

void SecretSettings::register_methods(engine::MethodTable& table) {
    table.add("Open", &SecretSettings::Open);
    table.add("Close", &SecretSettings::Close);
    table.add("Delete_Local_Data", &SecretSettings::Delete_Local_Data);
    table.add("Close_Notification_Panel", &SecretSettings::Close_Notification_Panel);
}

const engine::MethodTable& SecretSettings::methods() const { return engine::methods_of<SecretSettings>(); }

namespace {

// Whether `object` is drawn on a panel in the scene rather than over the
// screen: its nearest canvas is a world-space one.
bool on_world_canvas(const engine::Object& object) {
    for (const engine::Object* at = &object; at != nullptr; at = at->parent())
        if (const engine::Canvas* canvas = at->get_component<engine::Canvas>())
            return canvas->render_mode == engine::CanvasRenderMode::WorldSpace;
    return false;
}

}  // namespace

void SecretSettings::start() {
    engine::Object* panel = secretPanel.get();
    // Facing the viewer, who stands at the origin. On a screen overlay the
    // panel is already flat on the screen, and its place is in pixels: a turn
    // towards the origin would fold it edge-on.
    if (panel == nullptr || !on_world_canvas(*panel)) return;
    const engine::Vec3 at = panel->transform().position();
    if (at.x != 0.0f || at.y != 0.0f || at.z != 0.0f) panel->transform().look_at({0.0f, 0.0f, 0.0f});
}

void SecretSettings::Open() {
    if (engine::Object* panel = secretPanel.get()) panel->set_active(true);
}

void SecretSettings::Close() {
    if (engine::Object* panel = secretPanel.get()) panel->set_active(false);
}

void SecretSettings::Close_Notification_Panel() {
    if (engine::Object* panel = notification_panel.get()) panel->set_active(false);
}

void SecretSettings::Delete_Local_Data() {
    const UserLogin* login = UserLogin::ins.get();
    std::string result;
    // With no UserLogin present nobody counts as signed in, and the wipe goes ahead.
    if (login != nullptr && login->logged_in) {
        result = "You need to be signed off to be able to use this function...";
    } else {
        // The fallback hook is set on a copy, so services_ stays as it was constructed.
        server_settings::ResetServices services = services_;
        if (!services.stop_writers) {
            services.stop_writers = [] {
                if (UserLogin* l = UserLogin::ins.get()) l->Cancel_Sign_In();
            };
        }
        const bool wiped = server_settings::wipe_local_data(services);
        // Runs even when the folder wipe failed. The indices go from 0 to kOfflineStoryLimit - 1,
        // and the result text reports the folder wipe alone.
        if (services_.settings) {
            for (int i = 0; i < UserLogin::kOfflineStoryLimit; ++i)
                (void)services_.settings->delete_key(UserLogin::kGuidPrefix + std::to_string(i));
        }
        result = wiped ? "Local Data Deleted! \n ...Log In Again!" : "Local data could not be deleted";
    }
    if (engine::Text* label = notification_label.get()) label->text = result;
    if (engine::Object* panel = notification_panel.get()) panel->set_active(true);
}
