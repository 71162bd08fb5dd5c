// Builds the hidden server-settings panel (address, the two keys with their
// captions, the ignore toggle, Save, Reset, Close and the error line), opened
// by three taps on the sign-in logo, and the local-data wipe panel with its
// result message. Layout and drawing are the renderer's.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/world.h"
#include "lobby/SecretSettings.h"
#include "lobby/SettingsOpener.h"
#include "lobby/SignInPanel.h"

namespace server_settings {

struct ServerSettingsPanel {
    SettingsOpener* opener = nullptr;
    SecretSettings* secret = nullptr;
    engine::Object* settings_panel = nullptr;
    engine::Object* save = nullptr;
    engine::Object* reset = nullptr;
    engine::Object* close = nullptr;
    engine::Object* wipe = nullptr;  // opens the wipe panel
    engine::Object* delete_local_data = nullptr;
};

// Deployment values: the editor defaults stored when no server is stored yet
// (none: nothing is stored) and the reset's default server.
struct ServerSettingsOptions {
    std::string domain, ssl, ssl_storage;
    std::string reset_domain, reset_ssl, reset_ssl_storage;
};

// Inside the same scene build as the sign-in panel.
ServerSettingsPanel build_server_settings_panel(engine::World& world, const signin::SignInPanel& sign_in,
                                                ResetServices services, const ServerSettingsOptions& options);

}  // namespace server_settings
